// The examination kinds of the processing parameters page.
#include "settings/examination_kinds.h"

#include "foundation/text.h"
#include "settings/guard.h"

namespace palvorin::settings {

namespace {

// The column names store accepts. A column matches without regard to case, and the spelling listed
// here is the one written into the UPDATE.
constexpr std::string_view kEditable[] = {"scanCode", "Beschreibung", "qob", "aktiv", "nachkomma", "AdisItem"};

}  // namespace

db::ResultSet ExaminationKinds::active() {
    return ctx_.db.query("select * from schl_untersuchungsart where aktiv='J' and  qob='J' order by Code");
}

bool ExaminationKinds::seesAll() { return hasUserMaintenance(ctx_); }

// The leading space lets this be appended straight after the table name. It is empty for users
// with user maintenance, so editable() lists every row; everyone else sees only rows with qob 'J'.
std::string ExaminationKinds::restriction() { return seesAll() ? std::string() : " where qob='J'"; }

db::ResultSet ExaminationKinds::editable() {
    return ctx_.db.query("select * from schl_untersuchungsart" + restriction() + " order by Code");
}

bool ExaminationKinds::store(int code, std::string_view column, std::string_view value) {
    if (!mayChange(ctx_)) return false;
    std::string name;
    for (auto c : kEditable)
        if (foundation::lowerCase(c) == foundation::lowerCase(column)) name = c;
    if (name.empty()) return false;
    // qob and aktiv accept exactly "J" or "N"; "j" is refused.
    if ((name == "qob" || name == "aktiv") && value != "J" && value != "N") {
        ctx_.op.message("Nur \"J\" oder \"N\" erlaubt !", foundation::MessageKind::Warning);
        return false;
    }
    // Only one or two digits pass, so the stoll below cannot throw or overflow. For example, "3"
    // passes, while "", "123" and "1a" are refused.
    if (name == "nachkomma" && (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string_view::npos)) {
        ctx_.op.message("Eingabewert falsch, nur Ziffern erlaubt", foundation::MessageKind::Warning);
        return false;
    }
    std::string where = " where Code=" + db::n(code);
    // The same restriction as editable(), so a user without maintenance cannot reach a row outside
    // their list by its code.
    if (!seesAll()) where += " and qob='J'";
    const std::string literal = name == "nachkomma" ? db::n(std::stoll(std::string(value))) : db::q(value);
    // When the update reports no row, the select over the same where clause decides the result. It
    // returns true if the row exists within the user's list, and false if it is missing or outside
    // that list.
    return ctx_.db.execute("update schl_untersuchungsart set " + db::ident(name) + "=" + literal + where) > 0 ||
           !ctx_.db.query("select Code from schl_untersuchungsart" + where).empty();
}

}  // namespace palvorin::settings
