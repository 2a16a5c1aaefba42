// Registration of farms for follow-up controls and BHV1 testing.
#include "followup/registration.h"

#include "db/transaction.h"
#include "foundation/text.h"
#include "settings/guard.h"

namespace palvorin::followup {

using foundation::MessageKind;

// Reads SCHART from paramverarb as the preset key kind.
std::string Registration::presetKeyKind() { return ctx_.db.scalar("select SCHART from paramverarb "); }

CheckResult Registration::oneFarm(const FarmCandidate& f, std::string number) {
    CheckResult r{Check::OneFarm, std::move(number), f.ae, f.kurzbez, {}};
    // Only follow-up registrations look at NachK. An "O" or "N" turns the outcome into
    // OpenFollowUp, still carrying the farm's AE and short name.
    if (kind_ == Kind::FollowUp && (f.nachK == "O" || f.nachK == "N")) {
        ctx_.op.message(kOpenFollowUp, MessageKind::Warning);
        r.outcome = Check::OpenFollowUp;
    }
    return r;
}

CheckResult Registration::checkNumber(std::string_view keyKind, std::string_view typedNumber, std::string_view ae) {
    const std::string number = normaliseFarmNumber(typedNumber);
    // An AE of blanks only counts as no AE.
    const bool withAe = ae.find_first_not_of(' ') != std::string_view::npos;
    // Each check replaces found_. takeCandidate, locate and registerFarm work on this latest list.
    found_ = searchFarms(ctx_.db, followup::keyKind(keyKind), number,
                         withAe ? std::optional<std::string_view>(ae) : std::nullopt);
    if (found_.size() == 1) return oneFarm(found_[0], number);
    if (found_.size() > 1) {
        ctx_.op.message(kSeveralFarms, MessageKind::Warning);
        // With several hits the number stays, AE and short name are emptied, and the hits go back
        // as candidates.
        return {Check::SeveralFarms, number, "", "", found_};
    }
    // With no hit found_ is empty. "Yes" keeps the typed AE for another try, and "no" cancels.
    const bool again = ctx_.op.askYesNo(kFarmNotFound);
    return {again ? Check::Retry : Check::Cancelled, number, std::string(ae), "", {}};
}

CheckResult Registration::checkAe(std::string_view keyKind, std::string_view number, std::string_view typedAe, bool padded) {
    // A candidate's stored AE is taken as it is (padded false); a typed "1" is searched as "01".
    const std::string ae = padded ? padAe(typedAe) : std::string(typedAe);
    const std::string nr = normaliseFarmNumber(number);
    found_ = searchFarms(ctx_.db, followup::keyKind(keyKind), nr, std::optional<std::string_view>(ae));
    if (found_.size() == 1) return oneFarm(found_[0], nr);
    // No hit and several hits both end as WrongAe.
    ctx_.op.message(kWrongAe, MessageKind::Warning);
    return {Check::WrongAe, nr, "", "", {}};
}

CheckResult Registration::takeCandidate(std::string_view keyKind, std::string_view number, std::size_t index) {
    // An index outside the last search returns WrongAe without a search, and found_ stays.
    if (index >= found_.size()) return {Check::WrongAe, std::string(number), "", "", {}};
    // A copy, because checkAe replaces found_ and a reference into it would dangle.
    const FarmCandidate c = found_[index];
    // BHV1 searches the candidate's own BS as key kind 1, so the result carries its normalised BS.
    if (kind_ == Kind::Bhv) return checkAe("1", c.bs, c.ae, false);
    return checkAe(keyKind, number, c.ae, false);
}

const FarmCandidate* Registration::locate(std::string_view number, std::string_view ae) const {
    const std::string nr = normaliseFarmNumber(number);
    const std::string a = padAe(ae);
    // An empty number never matches, not even a stored empty one.
    const auto same = [&](const std::string& stored) { return normaliseFarmNumber(stored) == nr && !nr.empty(); };
    // EU is tried first, then BN, then BS; the first farm with an equal number and the padded AE
    // wins. After that comes the EDVNR as decimal text, and last the single hit whatever was
    // typed.
    for (auto column : {&FarmCandidate::eu, &FarmCandidate::bn, &FarmCandidate::bs})
        for (const auto& f : found_)
            if (same(f.*column) && f.ae == a) return &f;
    for (const auto& f : found_)
        if (std::to_string(f.edvnr) == nr && f.ae == a) return &f;
    // The farm the checks found, whatever number it was found by.
    if (found_.size() == 1) return &found_[0];
    return nullptr;
}

bool Registration::registerFarm(std::string_view number, std::string_view ae) {
    // When settings::mayChange refuses, found_ is left as it was.
    if (!settings::mayChange(ctx_)) return false;
    const FarmCandidate* f = locate(number, ae);
    if (!f) {
        // When no farm is located, the search is forgotten all the same.
        found_.clear();
        return false;
    }
    // A copy, because f points into found_, which is cleared next.
    const FarmCandidate farm = *f;
    found_.clear();
    // A follow-up changes only the master row: NachK "O" and the local date as YYYY-MM-DD from
    // ctx_.now().
    if (kind_ == Kind::FollowUp) {
        // By the row's own key: several master rows may wait with EDVNR 0.
        ctx_.db.execute("update stamm_adr set NachK=\"O\", NKAnmeldung=" +
                        db::q(foundation::localTimeText(ctx_.now(), "%Y-%m-%d")) + " where SatzID=" + db::n(farm.satzId));
        return true;
    }
    // The EU number is compared as text. "" and "0" are refused, and so is one starting with a
    // blank, which sorts below "0".
    if (farm.eu.empty() || !(farm.eu > std::string("0"))) {
        ctx_.op.message(kNoEuNumber, MessageKind::Warning);
        return false;
    }
    // The master row and the farm rows change inside one transaction, committed only after both
    // updates.
    db::Transaction tx(ctx_.db);
    ctx_.db.execute("update stamm_adr set bhv1=\"B\" where SatzID=" + db::n(farm.satzId));
    // Every waiting delivery of the farm is held back, as the mark is
    // cleared from all of them after the form print.
    if (farm.edvnr > 0) ctx_.db.execute("update work_betriebe set bhv1=\"B\" where edvnr=" + db::n(farm.edvnr));
    tx.commit();
    return true;
}

std::vector<RegisteredFarm> registeredFarms(db::Connection& db, Kind kind) {
    // The follow-up list shows the registered ("O") and the "N" farms alike.
    const auto rs = db.query(kind == Kind::FollowUp ? "select * from stamm_adr where  nachk=\"O\" OR nachk=\"N\""
                                                    : "select * from stamm_adr where bhv1=\"B\"");
    std::vector<RegisteredFarm> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        RegisteredFarm f{rs.at(r, "SatzID").toInt(), rs.at(r, "EDVNR").toInt(), rs.at(r, "BS").str(), rs.at(r, "AE").str(),
                         rs.at(r, "KURZBEZ").str(), rs.at(r, kind == Kind::FollowUp ? "NachK" : "bhv1").str(), ""};
        const std::string d = rs.at(r, "NKAnmeldung").str();  // YYYY-MM-DD
        // YYYY-MM-DD is rearranged by position into DD.MM.YYYY. Any other length leaves anmeldung
        // empty, as it always is for BHV1.
        if (kind == Kind::FollowUp && d.size() == 10) f.anmeldung = d.substr(8, 2) + "." + d.substr(5, 2) + "." + d.substr(0, 4);
        out.push_back(f);
    }
    return out;
}

bool removeRegistration(foundation::Context& ctx, Kind kind, std::int64_t satzId) {
    if (!settings::mayChange(ctx)) return false;
    if (kind == Kind::FollowUp) {
        // Removing a follow-up clears NachK and the date on the master row only.
        ctx.db.execute("update stamm_adr set NachK=\"\", NKAnmeldung=null where SatzID=" + db::n(satzId));
        return true;
    }
    db::Transaction tx(ctx.db);
    // The EDVNR is read before the mark is cleared. An empty or "0" EDVNR touches no farm rows.
    const std::string edvnr = ctx.db.scalar("select EDVNR from stamm_adr where SatzID=" + db::n(satzId));
    ctx.db.execute("update stamm_adr set bhv1=\"\" where SatzID=" + db::n(satzId));
    if (!edvnr.empty() && edvnr != "0") ctx.db.execute("update work_betriebe set bhv1=\"\" where edvnr=" + db::q(edvnr));
    tx.commit();
    return true;
}

}  // namespace palvorin::followup
