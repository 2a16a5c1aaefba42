/*
 * Tests the command gates and the quick-filter hints. commandAllowed refuses a handler on the
 * wrong page or without write access and shows "Funktion nicht erlaubt" through the operator.
 * menuAllowed applies the restricted-login and user-maintenance rules as a plain true or false.
 * quickFilterHints builds the shortcut labels from the rows of the filter table.
 */
#include "foundation/commands.h"

#include "db_fixture.h"
#include "scripted_operator.h"

namespace palvorin::foundation {
namespace {

TEST(CommandGate, WrongTabOrReaderGetsFunktionNichtErlaubt) {
    struct Case {
        const char* handler;
        Page page;
        AccessRight right;
        bool allowed;
    } cases[] = {
        {"ImportBtnClick", Page::Betriebe, AccessRight::Write, true},
        {"ImportBtnClick", Page::Batch, AccessRight::Write, false},
        {"ImportBtnClick", Page::Betriebe, AccessRight::Read, false},
        {"Label41Click", Page::Betriebe, AccessRight::Read, true},
        {"Label41Click", Page::Batch, AccessRight::Read, true},
        {"Label41Click", Page::Stamm, AccessRight::Read, false},
        {"ExitBtnClick", Page::Batch, AccessRight::Read, true},
        {"HelpAbout1Execute", Page::Stamm, AccessRight::Read, true},
        {"SpeedButton38Click", Page::Betriebe, AccessRight::Write, true},
        {"SpeedButton38Click", Page::Betriebe, AccessRight::Read, false},
    };
    for (const auto& c : cases) {
        test::ScriptedOperator op;
        // Only the refused cases register the message expectation on the scripted operator;
        // allowed ones register none.
        if (!c.allowed) op.expectMessage("Funktion nicht erlaubt");
        EXPECT_EQ(commandAllowed(op, c.handler, c.page, c.right), c.allowed) << c.handler;
    }
}

TEST(MenuRule, RestrictedLoginDisablesTheChangingMenusAndUserMaintenanceNeedsItsRight) {
    struct Case {
        const char* handler;
        bool restricted;
        bool maintenance;
        bool allowed;
    } cases[] = {
        {"TiereClick", false, false, true},
        {"TiereClick", true, false, false},
        {"DatenreorgClick", true, true, false},
        {"Anmelden1Click", true, true, false},
        {"bersicht1Click", true, false, true},
        {"SuchBtnClick", true, false, true},
        {"UserClickMain", false, false, false},
        {"UserClickMain", false, true, true},
        {"UserClickMain", true, true, false},
    };
    // Per these cases, UserClickMain needs both the maintenance right and an unrestricted login,
    // while bersicht1Click and SuchBtnClick stay allowed under a restricted login.
    for (const auto& c : cases)
        EXPECT_EQ(menuAllowed(c.handler, c.restricted, c.maintenance), c.allowed) << c.handler;
}

class QuickFilterTest : public test::DbTest {};

TEST_F(QuickFilterTest, HintsFromTheFilterRows) {
    // With row 93 removed, slot 2 falls back to the numbered text, while row 91's new Beschreib
    // becomes the label of slot 0.
    conn().execute("delete from filter where ID=93");
    conn().execute("update filter set Beschreib=\"Betriebsnummer\" where ID=91");
    const auto h = quickFilterHints(conn());
    EXPECT_EQ(h[0], "Betriebsnummer (ALT+1)");
    EXPECT_EQ(h[2], "Filter Nr 3 anwenden (ALT+3)");
    // The last slot is always the clear-filter hint on ALT+0.
    EXPECT_EQ(h[4], "Filter aufheben (ALT+0)");
}

}  // namespace
}  // namespace palvorin::foundation
