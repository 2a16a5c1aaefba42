// Registration of farms for follow-up controls and BHV1 testing: the three
// key kinds, the AE check, unknown farms, open follow-ups, the lists and
// their removal, and readers.
#include <gtest/gtest.h>

#include "followup/registration.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using followup::Check;
using followup::Kind;
using followup::Registration;

// Farms 2002 and 2003 share BS 123450000 and differ only in AE "01" and "02"; 2003 has no EU
// number. Farm 2001 is unique under every key.
class RegistrationTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        master(2001, "123456789", "12345678", "276091234567890", "01", "Hof Ährenfeld");
        master(2002, "123450000", "87654321", "276099999999999", "01", "Gut Östergaard");
        master(2003, "123450000", "87654322", "", "02", "Gut Östergaard, Stall 2");
        // Today is the 4th of March 2024 on this workstation.
        st->ctx->now = [] { return std::chrono::system_clock::from_time_t(1709550000); };
    }
    void master(int edvnr, const char* bs, const char* bn, const char* eu, const char* ae, const char* name) {
        conn().execute("insert into stamm_adr (EDVNR, BS, BN, EU, AE, KURZBEZ) values (" + db::n(edvnr) + "," +
                       db::q(bs) + "," + db::q(bn) + "," + db::q(eu) + "," + db::q(ae) + "," + db::q(name) + ")");
    }
    // Returns "NachK/NKAnmeldung" with nulls shown as empty, for example "O/2024-03-04" after a
    // registration and "/" when nothing is set.
    std::string mark(int edvnr) {
        return scalar("select concat(ifnull(NachK,''),'/',ifnull(NKAnmeldung,'')) from stamm_adr where EDVNR=" + db::n(edvnr));
    }
    foundation::Context& ctx() { return *st->ctx; }
    ScriptedOperator& op() { return st->op; }
};

TEST_F(RegistrationTest, EachKeyKindFindsAndRegistersTheFarm) {
    const struct {
        const char* kind;
        const char* typed;
        const char* ae;
        int edvnr;
    } cases[] = {
        {"1", "  00123456789", "", 2001},      // blanks and zeros go
        {"2", "87654322", "", 2003},
        {"5", "276091234567890", "", 2001},
        {"1", "123450000", "2", 2003},          // the AE narrows, padded to "02"
        {"7", "123456789", "1", 2001},          // an unknown kind searches BS
    };
    for (const auto& c : cases) {
        // Clearing every mark before each case lets the count check below prove that exactly one
        // farm was marked.
        conn().execute("update stamm_adr set NachK='', NKAnmeldung=null");
        Registration reg(ctx(), Kind::FollowUp);
        // With an AE the lookup goes through checkAe; otherwise checkNumber runs with an empty AE.
        const auto r = c.ae[0] ? reg.checkAe(c.kind, c.typed, c.ae) : reg.checkNumber(c.kind, c.typed, "");
        ASSERT_EQ(r.outcome, Check::OneFarm) << c.typed;
        EXPECT_EQ(r.number, followup::normaliseFarmNumber(c.typed));
        EXPECT_EQ(r.kurzbez, scalar("select KURZBEZ from stamm_adr where EDVNR=" + db::n(c.edvnr)));
        ASSERT_TRUE(reg.registerFarm(r.number, r.ae)) << c.typed;
        EXPECT_EQ(mark(c.edvnr), "O/2024-03-04") << c.typed;
        EXPECT_EQ(scalar("select count(*) from stamm_adr where NachK='O'"), "1") << c.typed;
    }
}

TEST_F(RegistrationTest, SeveralFarmsAskForTheAeAndAWrongAeIsRefused) {
    Registration reg(ctx(), Kind::FollowUp);
    op().expectMessage(std::string(followup::kSeveralFarms));
    // BS 123450000 matches two farms, so the operator is told and both are offered as candidates.
    const auto several = reg.checkNumber("1", "123450000", "");
    EXPECT_EQ(several.outcome, Check::SeveralFarms);
    EXPECT_EQ(several.candidates.size(), 2u);
    op().expectMessage(std::string(followup::kWrongAe));
    // AE 3 matches neither farm, and registering with "03" fails as well.
    EXPECT_EQ(reg.checkAe("1", "123450000", "3").outcome, Check::WrongAe);
    EXPECT_FALSE(reg.registerFarm("123450000", "03"));
    EXPECT_EQ(scalar("select count(*) from stamm_adr where NachK='O'"), "0");
}

TEST_F(RegistrationTest, CandidateTakesItsAe) {
    Registration reg(ctx(), Kind::FollowUp);
    op().expectMessage(std::string(followup::kSeveralFarms));
    const auto several = reg.checkNumber("1", "123450000", "");
    // The candidates' order is not fixed, so the index is chosen by AE.
    std::size_t second = several.candidates[0].ae == "02" ? 0 : 1;
    const auto r = reg.takeCandidate("1", "123450000", second);
    EXPECT_EQ(r.outcome, Check::OneFarm);
    EXPECT_EQ(r.ae, "02");
    ASSERT_TRUE(reg.registerFarm(r.number, r.ae));
    EXPECT_EQ(mark(2003), "O/2024-03-04");
    EXPECT_EQ(mark(2002), "/");
}

TEST_F(RegistrationTest, UnknownFarmAsksForAnotherTry) {
    Registration reg(ctx(), Kind::FollowUp);
    op().expectYesNo(std::string(followup::kFarmNotFound), true).expectYesNo(std::string(followup::kFarmNotFound), false);
    // Not found answered yes gives Retry, answered no gives Cancelled. A key with quotes finds no
    // farm and marks nothing.
    EXPECT_EQ(reg.checkNumber("1", "999", "").outcome, Check::Retry);
    EXPECT_EQ(reg.checkNumber("5", "x' or '1'='1", "").outcome, Check::Cancelled);
    EXPECT_FALSE(reg.registerFarm("999", "01"));
    EXPECT_EQ(scalar("select count(*) from stamm_adr where NachK='O'"), "0");
}

TEST_F(RegistrationTest, OpenFollowUpIsToldButCanBeRegisteredAgain) {
    // NachK 'N' is an open follow-up. It is reported, yet registering again overwrites it with 'O'
    // and today's date.
    conn().execute("update stamm_adr set NachK='N', NKAnmeldung='2024-01-02' where EDVNR=2001");
    Registration reg(ctx(), Kind::FollowUp);
    op().expectMessage(std::string(followup::kOpenFollowUp));
    const auto r = reg.checkNumber("2", "12345678", "");
    EXPECT_EQ(r.outcome, Check::OpenFollowUp);
    ASSERT_TRUE(reg.registerFarm(r.number, r.ae));
    EXPECT_EQ(mark(2001), "O/2024-03-04");
}

// Master rows of the address import wait with EDVNR 0: only the farm found is registered.
TEST_F(RegistrationTest, WaitingMasterRowsAreRegisteredOneByOne) {
    master(0, "560000001", "", "", "01", "Wartet, Älbers");
    Registration reg(ctx(), Kind::FollowUp);
    const auto r = reg.checkAe("1", "560000001", "01");
    ASSERT_EQ(r.outcome, Check::OneFarm);
    ASSERT_TRUE(reg.registerFarm(r.number, r.ae));
    // Only the waiting row found by BS and AE is marked.
    EXPECT_EQ(scalar("select group_concat(BS) from stamm_adr where NachK='O'"), "560000001");
}

TEST_F(RegistrationTest, ListAndRemoval) {
    conn().execute("update stamm_adr set NachK='N' where EDVNR=2002");
    conn().execute("update stamm_adr set NachK='O', NKAnmeldung='2024-02-29' where EDVNR=2001");
    // Both the 'N' and the 'O' farm are listed, and the registration date is shown as DD.MM.YYYY:
    // 2024-02-29 becomes 29.02.2024.
    auto list = followup::registeredFarms(conn(), Kind::FollowUp);
    ASSERT_EQ(list.size(), 2u);
    for (const auto& f : list) {
        if (f.edvnr == 2001) {
            EXPECT_EQ(f.mark + f.anmeldung, "O29.02.2024");
        }
        if (f.edvnr == 2002) {
            EXPECT_EQ(f.mark, "N");
        }
    }
    ASSERT_TRUE(followup::removeRegistration(ctx(), Kind::FollowUp, list[0].satzId));
    EXPECT_EQ(followup::registeredFarms(conn(), Kind::FollowUp).size(), 1u);
}

TEST_F(RegistrationTest, ReadersCanLookButNotChange) {
    // A second station as user 9 with read rights only. It can list and look up farms, but both
    // removing and registering show "Funktion nicht erlaubt".
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    conn().execute("update stamm_adr set NachK='O', bhv1='B' where EDVNR=2001");
    const auto satz = std::stoll(scalar("select SatzID from stamm_adr where EDVNR=2001"));
    for (auto kind : {Kind::FollowUp, Kind::Bhv}) {
        EXPECT_EQ(followup::registeredFarms(reader.db, kind).size(), 1u);
        Registration reg(*reader.ctx, kind);
        // NachK 'O' counts as an open follow-up here, so the lookup reports it as one.
        if (kind == Kind::FollowUp) reader.op.expectMessage(std::string(followup::kOpenFollowUp));
        const auto r = reg.checkNumber("1", "123456789", "");
        reader.op.expectMessage("Funktion nicht erlaubt").expectMessage("Funktion nicht erlaubt");
        EXPECT_FALSE(followup::removeRegistration(*reader.ctx, kind, satz));
        EXPECT_FALSE(reg.registerFarm(r.number, r.ae));
    }
    EXPECT_EQ(mark(2001).substr(0, 2), "O/");
    EXPECT_EQ(scalar("select bhv1 from stamm_adr where EDVNR=2001"), "B");
}

TEST_F(RegistrationTest, BhvNeedsAValidEuNumber) {
    farm(1, 2003, "123450000");  // a delivery of the farm without EU number waits
    // An empty EU number and "0" both refuse BHV registration. No mark is set, not even on the
    // farm's waiting delivery.
    for (const char* eu : {"", "0"}) {
        conn().execute("update stamm_adr set EU=" + db::q(eu) + " where EDVNR=2003");
        Registration reg(ctx(), Kind::Bhv);
        const auto r = reg.checkAe("1", "123450000", "02");
        ASSERT_EQ(r.outcome, Check::OneFarm);
        op().expectMessage(std::string(followup::kNoEuNumber));
        EXPECT_FALSE(reg.registerFarm(r.number, r.ae)) << eu;
    }
    EXPECT_EQ(scalar("select count(*) from stamm_adr where bhv1='B'"), "0");
    EXPECT_EQ(scalar("select count(*) from work_betriebe where bhv1='B'"), "0");
}

TEST_F(RegistrationTest, BhvMarksTheMasterRowAndItsWaitingDeliveries) {
    farm(1, 2001, "123456789");
    farm(2, 2001, "123456789");  // a second delivery of the same farm
    farm(3, 2002, "123450000");
    // Deletes the extra master rows with this short name, leaving the fixture's own rows for 2001
    // and 2002.
    conn().execute("delete from stamm_adr where EDVNR in (2001,2002) and KURZBEZ like 'Müller%'");
    Registration reg(ctx(), Kind::Bhv);
    const auto r = reg.checkNumber("5", "276091234567890", "");
    ASSERT_EQ(r.outcome, Check::OneFarm);
    ASSERT_TRUE(reg.registerFarm(r.number, r.ae));
    // Both deliveries of 2001 (blocks 1 and 2) are marked; block 3 of farm 2002 is not.
    EXPECT_EQ(scalar("select group_concat(block order by block) from work_betriebe where bhv1='B'"), "1,2");
    const auto list = followup::registeredFarms(conn(), Kind::Bhv);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].edvnr, 2001);
    ASSERT_TRUE(followup::removeRegistration(ctx(), Kind::Bhv, list[0].satzId));
    // The two counts are concatenated, so "00" means removal cleared both tables.
    EXPECT_EQ(scalar("select count(*) from work_betriebe where bhv1='B'") + scalar("select count(*) from stamm_adr where bhv1='B'"), "00");
}

}  // namespace
}  // namespace palvorin::test
