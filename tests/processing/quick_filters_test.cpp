// The quick filters, status views and undo on a small overview: what the
// operator is asked, which lines stay, and that values never leave their
// literal.
#include <set>

#include "processing/quick_filters.h"
#include "processing_fixture.h"

namespace palvorin::test {
namespace {

// The exact prompts that apply and enterValue return while a rule still needs a value; nullopt
// from them means nothing more is asked.
constexpr const char* kAskBetrieb = "Bitte Wert für Variable \" Betrieb \" eingeben : ";
constexpr const char* kAskName = "Bitte Wert für Variable \" Betrieb-Name \" eingeben : ";

class QuickFilterTest : public ProcessingTest {
protected:
    // Block 2 is given a name full of %, quotes, a backslash and a bracket, and the batch 10043
    // has no crate, so the overview holds three farm blocks plus one batch-only line.
    void SetUp() override {
        ProcessingTest::SetUp();
        f().farm("276000000000011").block(1).name("Müller, Hof Ährenfeld").write();
        f().crate(1, "10000", 2);
        f().farm("276000000000012").block(2).name("100% Bio \"Sonne\" \\ Hof)").status(30, 110).write();
        f().crate(2, "10019", 2);
        f().farm("276000000000013").block(3).name("Meier_Zwei").write();
        f().crate(3, "10027", 1);
        f().crate(3, "10035", 1);
        f().analysis("10043", 1).write();  // a batch without crate
        run();
        filters = std::make_unique<processing::QuickFilters>(*rebuild);
        // Each rebuild calls this hook, so the filter in force is applied again; the test of
        // rebuilds and refreshes depends on it.
        rebuild->onReapplyFilter = [this] { filters->reapply(*ctx); };
    }
    void TearDown() override {
        filters.reset();
        ProcessingTest::TearDown();
    }

    // The blocks of the lines the overview shows (batch-only lines by their batch block).
    std::set<std::int64_t> shown() {
        std::set<std::int64_t> out;
        // The block column is looked up by name on every row, so the set follows whatever lines
        // the overview holds.
        for (const auto& r : overview->rows().rows()) out.insert(r[overview->rows().columnIndex("block")].toInt());
        return out;
    }
    // The expected set with no filter: the three farm blocks plus the block the fixture gave to
    // the batch file without crate.
    std::set<std::int64_t> all() { return {1, 2, 3, f().fileBlock("10043")}; }

    std::unique_ptr<processing::QuickFilters> filters;
};

TEST_F(QuickFilterTest, AValueIsAskedOnceAndTheStoredRuleKeepsItsMarker) {
    EXPECT_EQ(filters->apply(*ctx, 1), std::optional<std::string>(kAskBetrieb));
    EXPECT_EQ(shown(), all()) << "nothing is filtered before the answer";
    EXPECT_EQ(filters->enterValue(*ctx, "276000000000012"), std::nullopt);
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2}));
    EXPECT_EQ(filters->activeButton(), 1);
    // Pressing F1 again neither asks nor changes the lines.
    EXPECT_EQ(filters->apply(*ctx, 1), std::nullopt);
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2}));
    // The stored rule of row 91 still holds the %Win-Erf1% marker after the answer, so the typed
    // value never becomes part of the stored text.
    EXPECT_EQ(conn().scalar("select Wert from filter where ID=91"), "where betrieb = \"%Win-Erf1%\"");
    // One action only: the second press of F1 changed nothing and is not counted.
    EXPECT_EQ(filters->actions(), 1);
}

TEST_F(QuickFilterTest, ARuleWithTwoVariablesAsksForBothBeforeItFilters) {
    // Rule 93 is rewritten to use two markers, and its Bezeichnung lists both; each enterValue
    // asks for the next marker until all are filled.
    conn().execute("update filter set Wert='where betrieb = \"%Win-Erf1%\" or kurzname like \"%Win-Erf2%\"', "
                   "Bezeichnung='1,21,\"Win-Erf1\",32,2,27,\"Win-Erf2\",' where ID=93");
    EXPECT_EQ(filters->apply(*ctx, 3), std::optional<std::string>(kAskBetrieb));
    EXPECT_EQ(filters->enterValue(*ctx, "276000000000011"), std::optional<std::string>(kAskName));
    EXPECT_EQ(shown(), all());
    EXPECT_EQ(filters->enterValue(*ctx, "Zwei"), std::nullopt);
    // Betrieb ...11 or a short name containing Zwei leaves blocks 1 and 3.
    EXPECT_EQ(shown(), (std::set<std::int64_t>{1, 3}));
}

TEST_F(QuickFilterTest, AnEmptyAnswerRemovesTheFilter) {
    filters->apply(*ctx, 1);
    filters->enterValue(*ctx, "276000000000011");
    ASSERT_EQ(shown(), (std::set<std::int64_t>{1}));
    // Another filter first removes the one in force, then asks.
    EXPECT_EQ(filters->apply(*ctx, 2), std::optional<std::string>(kAskName));
    EXPECT_EQ(shown(), all());
    EXPECT_EQ(filters->enterValue(*ctx, ""), std::nullopt);
    EXPECT_EQ(filters->activeButton(), 0);
    EXPECT_EQ(overview->filterClause(), "");
    EXPECT_EQ(shown(), all());
}

// Hostile values filter on their text and change nothing else.
TEST_F(QuickFilterTest, ValuesFilterOnTheirTextAndChangeNothingElse) {
    conn().execute("create table x (a int)");
    struct Case {
        int button;
        const char* value;
        std::set<std::int64_t> blocks;
    };
    // Each case gives a button, the typed value and the blocks that should remain; %, _ and the
    // backslash must match only as literal characters, and values shaped like SQL must match
    // nothing.
    const Case cases[] = {
        {2, "%", {2}},           // a "%" in a name, not every name
        {2, "_", {3}},           // likewise "_"
        {2, "\\", {2}},          // a backslash in a name
        {2, "\"Sonne\"", {2}},   // quotes in a name
        {2, "Hof)", {2}},
        {2, "ährenfeld", {1}},   // umlauts in any case
        {1, "\"; drop table x; --", {}},
        {1, "1\" or \"1\"=\"1", {}},
        {4, ") or (1=1", {}},
        {4, "10019", {2}},
    };
    // The line count is taken first and compared at the end, so no value may add or remove
    // overview lines.
    const int lines = count("select count(*) from work_batch_neu");
    for (const Case& c : cases) {
        // The filter is removed before each case, so apply asks again and returns a prompt, which
        // the ASSERT needs.
        filters->remove(*ctx);
        ASSERT_TRUE(filters->apply(*ctx, c.button)) << c.value;
        filters->enterValue(*ctx, c.value);
        EXPECT_EQ(shown(), c.blocks) << c.value;
        EXPECT_EQ(filters->activeButton(), c.button) << c.value;
    }
    EXPECT_EQ(count("select count(*) from x"), 0) << "table x is still there";
    EXPECT_EQ(count("select count(*) from work_batch_neu"), lines);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(QuickFilterTest, AStoredRuleThatIsNoFilterIsNotApplied) {
    filters->apply(*ctx, 1);
    filters->enterValue(*ctx, "276000000000011");
    conn().execute("update filter set Wert='where betrieb = 1; delete from stamm_adr' where ID=92");
    // The message is queued before the call that shows it; a rule with a semicolon is refused and
    // the F1 filter in force is dropped with it.
    op.expectMessage("Filter F2 wird nicht angewendet: die Regel enthält ein Semikolon");
    EXPECT_EQ(filters->apply(*ctx, 2), std::nullopt);
    EXPECT_EQ(filters->activeButton(), 0);
    EXPECT_EQ(shown(), all()) << "the filter before it is gone too";
    // A rule with a subquery is refused as well, with its own message.
    conn().execute("update filter set Wert='where kasten in (select kasten from work_mkg)' where ID=92");
    op.expectMessage("Filter F2 wird nicht angewendet: die Regel enthält eine Unterabfrage");
    filters->apply(*ctx, 2);
    op.verify();
}

TEST_F(QuickFilterTest, TheActiveFilterSurvivesRebuildsRefreshesAndTitleSorts) {
    filters->apply(*ctx, 2);
    filters->enterValue(*ctx, "Hof");
    const std::set<std::int64_t> hof{1, 2};
    ASSERT_EQ(shown(), hof);
    run(0);
    EXPECT_EQ(shown(), hof) << "full rebuild";
    run(1, "1");
    EXPECT_EQ(shown(), hof) << "partial rebuild";
    rebuild->refreshCommand(*ctx, processing::Tab::Betriebe);
    EXPECT_EQ(shown(), hof) << "refresh";
    // kasten is clicked twice in a row, so sorting twice on the same column must keep the filter
    // too.
    for (const char* column : {"kasten", "kasten", "icon_betr", "betrieb", "icon_batch"}) {
        overview->titleClick(column);
        EXPECT_EQ(shown(), hof) << column;
    }
    run(8);
    EXPECT_EQ(shown(), hof) << "reopen only";
    overview->reopenForReader();
    EXPECT_EQ(shown(), hof) << "reader";
    filters->remove(*ctx);
    EXPECT_EQ(shown(), all());
}

TEST_F(QuickFilterTest, StatusButtonsAndTheUndoOfViewActions) {
    filters->apply(*ctx, 4);
    filters->enterValue(*ctx, "10000");
    // A status view takes the place of the quick filter, so activeButton goes back to 0.
    filters->showStatus(*ctx, processing::StatusButton::Green);
    EXPECT_EQ(shown(), (std::set<std::int64_t>{1, 3})) << "the status view replaces the quick filter";
    EXPECT_EQ(filters->activeButton(), 0);
    filters->showStatus(*ctx, processing::StatusButton::Red);
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2}));
    // The status view stays through a title sort.
    overview->titleClick("kasten");
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2}));
    filters->showStatus(*ctx, processing::StatusButton::Yellow);
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2})) << "yellow only counts";
    filters->showStatus(*ctx, processing::StatusButton::All);
    EXPECT_EQ(shown(), all());
    filters->showStatus(*ctx, processing::StatusButton::Red);
    // Six actions: the quick filter and the five status views; the title click is not counted.
    EXPECT_EQ(filters->actions(), 6);

    // The question names 5 actions while actions() reports 6; the test pins this text.
    op.expectYesNo("Es können 5 Aktionen zurückgesetzt werden J/N", false);
    // Answering no keeps the red view and returns false.
    EXPECT_FALSE(filters->undo(*ctx));
    EXPECT_EQ(shown(), (std::set<std::int64_t>{2}));
    op.expectYesNo("Es können 5 Aktionen zurückgesetzt werden J/N", true);
    EXPECT_TRUE(filters->undo(*ctx));
    EXPECT_EQ(shown(), all());
    EXPECT_EQ(filters->actions(), 0);
    // One action alone is not undone, and nothing is asked.
    filters->apply(*ctx, 1);
    filters->enterValue(*ctx, "276000000000013");
    // With a single action, undo returns false without asking; op.verify then confirms that no
    // prompt was shown.
    EXPECT_FALSE(filters->undo(*ctx));
    op.verify();
}

}  // namespace
}  // namespace palvorin::test
