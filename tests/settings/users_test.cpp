// The user administration: who reaches it, the field checks, passwords as
// hashes typed twice, and the list without the login's own row and user 1.
#include <gtest/gtest.h>

#include "foundation/password.h"
#include "settings/users.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

using settings::UserAdministration;
using settings::UserEntry;
using settings::UserField;

class UsersTest : public SettingsTest {
protected:
    // Builds an entry with only the name and AllowTRA set. AllowTRA defaults to reader "L".
    UserEntry entry(std::string name, std::string tra = "L") {
        UserEntry e;
        e.user = std::move(name);
        e.allowTra = std::move(tra);
        return e;
    }
};

TEST_F(UsersTest, ListHidesTheLoginAndUserOne) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    std::vector<int> nrs;
    for (const auto& u : users.rows()) nrs.push_back(u.nr);
    // The login (5) and user 1 are hidden, which leaves 6 and 99. The next number is one past 99.
    EXPECT_EQ(nrs, (std::vector<int>{6, 99}));
    EXPECT_EQ(users.nextUserNr(), 100);
}

TEST_F(UsersTest, OnlyWritersWithUserMaintenanceGetIn) {
    // User 6 writes but lacks user maintenance. User 5 has maintenance but only reads. Each is
    // refused twice: at open and at create.
    for (const auto& [user, right] : {std::pair{6, foundation::AccessRight::Write}, std::pair{5, foundation::AccessRight::Read}}) {
        login(user, right);
        UserAdministration users(*ctx);
        op.expectMessage("Funktion nicht erlaubt").expectMessage("Funktion nicht erlaubt");
        EXPECT_FALSE(users.open());
        // The core refuses, not only the menu.
        EXPECT_FALSE(users.create(entry("Neu"), "geheim", "geheim").has_value());
    }
    EXPECT_EQ(scalar("select count(*) from user_db where User='Neu'"), "0");
}

TEST_F(UsersTest, FieldChecks) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    const struct {
        UserField field;
        const char* value;
        bool newRow;
        std::optional<std::string_view> message;
    } cases[] = {
        {UserField::User, "", true, settings::kEmptyInput},
        {UserField::User, "  ", false, settings::kEmptyInput},
        {UserField::User, "leser", true, settings::kUserExists},          // case-insensitive
        {UserField::User, "CHEFIN MÜLLER", true, settings::kUserExists},  // umlauts too
        {UserField::User, "Neu", true, std::nullopt},
        {UserField::AllowERF, "J", true, std::nullopt},
        {UserField::AllowERF, "j", true, settings::kOnlyJN},
        {UserField::AllowTRA, "S", true, std::nullopt},
        {UserField::AllowTRA, "L", true, std::nullopt},
        {UserField::AllowTRA, "J", true, settings::kOnlyNLS},
        {UserField::ZugangBenutzer, "X", true, settings::kOnlyJN},
        {UserField::InuseTRA, "J", true, settings::kOnlyJN},  // a new row is never in use
        {UserField::InuseTRA, "J", false, std::nullopt},
        {UserField::InuseERF, "", false, settings::kOnlyJN},
    };
    // checkField returns a message for a bad value and nullopt otherwise. newRow decides, for
    // example, that InuseTRA J is refused on a new row.
    for (const auto& c : cases) {
        const auto m = users.checkField(c.field, c.value, c.newRow);
        EXPECT_EQ(m.has_value(), c.message.has_value()) << c.value;
        if (m && c.message) {
            EXPECT_EQ(*m, *c.message) << c.value;
        }
    }
    // Renaming a row to its own name is no duplicate.
    EXPECT_FALSE(users.checkField(UserField::User, "Leser", false, 6).has_value());
}

TEST_F(UsersTest, NewUserGetsAHashOfThePasswordTypedTwice) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    // Differing passwords and empty passwords are each refused with their own message.
    op.expectMessage(std::string(settings::kPasswordsDiffer)).expectMessage(std::string(settings::kEmptyInput));
    EXPECT_FALSE(users.create(entry("Probe"), "Geheim1", "Geheim2"));
    EXPECT_FALSE(users.create(entry("Probe"), "", ""));
    const auto nr = users.create(entry("Probe"), "Geheim1", "Geheim1");
    // 99 is the highest number in the list, so the new user gets 100.
    ASSERT_EQ(nr, 100);
    const auto rs = conn().query("select * from user_db where Usernr=100");
    ASSERT_EQ(rs.rowCount(), 1u);
    const std::string stored = rs.at(0, "Password").str();
    EXPECT_EQ(stored.find("Geheim1"), std::string::npos);
    // The stored text holds no plain password and yet verifies against "geheim1", because case is
    // folded.
    EXPECT_TRUE(foundation::verifyPassword(stored, "geheim1"));  // the login folds case
    EXPECT_EQ(rs.at(0, "Host").str(), "%");
    EXPECT_EQ(rs.at(0, "inuseTRA").str() + rs.at(0, "inuseERF").str(), "NN");
    EXPECT_FALSE(rs.at(0, "erzeugt").isNull());
    // The list tells only whether a password is set.
    ASSERT_TRUE(users.open());
    for (const auto& u : users.rows())
        if (u.nr == 100) {
            EXPECT_TRUE(u.hasPassword);
        }
    // A duplicate name is refused.
    op.expectMessage(std::string(settings::kUserExists));
    // "PROBE" differs from "Probe" only in case and is refused as a duplicate.
    EXPECT_FALSE(users.create(entry("PROBE"), "x", "x"));
}

TEST_F(UsersTest, ChangeKeepsOrReplacesThePassword) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    ASSERT_TRUE(users.create(entry("Probe"), "alt", "alt"));
    UserEntry e = entry("Probe", "S");
    e.nr = 100;
    // A change without passwords keeps the old hash ("alt" still verifies) and stores the new
    // AllowTRA.
    ASSERT_TRUE(users.change(e));
    EXPECT_TRUE(foundation::verifyPassword(scalar("select Password from user_db where Usernr=100"), "alt"));
    EXPECT_EQ(scalar("select AllowTRA from user_db where Usernr=100"), "S");
    op.expectMessage(std::string(settings::kPasswordsDiffer));
    EXPECT_FALSE(users.change(e, "neu", "neo"));
    ASSERT_TRUE(users.change(e, "neu", "neu"));
    // "NEU" verifies against "neu" because case is folded.
    EXPECT_TRUE(foundation::verifyPassword(scalar("select Password from user_db where Usernr=100"), "NEU"));
}

TEST_F(UsersTest, DeleteAsksAndNeverTouchesTheLoginsOwnRow) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    // The first answer is no, so the row stays. The second is yes, so the row is deleted.
    op.expectYesNo(std::string(settings::kDeleteQuestion), false).expectYesNo(std::string(settings::kDeleteQuestion), true);
    EXPECT_FALSE(users.remove(6));
    EXPECT_TRUE(users.remove(6));
    EXPECT_EQ(scalar("select count(*) from user_db where Usernr=6"), "0");
    // The login's own row and user 1 are refused without a question, since only two questions are
    // scripted.
    EXPECT_FALSE(users.remove(5));
    EXPECT_FALSE(users.remove(1));
    EXPECT_EQ(scalar("select count(*) from user_db where Usernr in (1,5)"), "2");
}

// Another workstation took the login's right away while the page was open:
// the next change is refused by the core.
TEST_F(UsersTest, TheRightIsCheckedAtEveryChange) {
    UserAdministration users(*ctx);
    ASSERT_TRUE(users.open());
    // Zugang_benutzer is read again at the change, so the right taken away after open is enough to
    // refuse it. User 6 keeps AllowTRA L.
    conn().execute("update user_db set Zugang_benutzer='N' where Usernr=5");
    UserEntry e = entry("Leser", "S");
    e.nr = 6;
    op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(users.change(e));
    EXPECT_EQ(scalar("select AllowTRA from user_db where Usernr=6"), "L");
}

}  // namespace
}  // namespace palvorin::test
