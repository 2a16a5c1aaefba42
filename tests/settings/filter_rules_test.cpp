// The filter rules page: rules built from the lists, typed values as
// literals, the check of the clause before it is stored, and TEST.
#include <gtest/gtest.h>

#include "settings/filter_rules.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

using settings::FilterRules;
using settings::RuleInput;

// Three overview rows in work_batch_neu, one of them with a backslash inside the name. The page is
// opened fresh for every test.
class FilterRulesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        conn().execute("insert into work_batch_neu (block, betrieb, kurzname, status_betr, kasten) values "
                       "(1, '123456789', 'Hof Bäumer', 10, '10010'), (2, '223456789', 'Gut Österberg', 20, '10020'), "
                       "(3, '323456789', 'Hof Ö\\\\sterreich', 40, '10030')");
        rules = std::make_unique<FilterRules>(*ctx);
        rules->open();
    }
    std::unique_ptr<FilterRules> rules;
};

TEST_F(FilterRulesTest, RulesAreBuiltFromTheLists) {
    // There are four rule slots, named Regel 1 to Regel 4.
    EXPECT_EQ(rules->ruleNames(), (std::vector<std::string>{"Regel 1", "Regel 2", "Regel 3", "Regel 4"}));
    // Each case gives an input, the stored bezeichnung (the inputs joined by commas) and the
    // clause. Fields 1, 2, 5 and 7 map to betrieb, kurzname, kasten and status_betr. Operators 21,
    // 25, 26 and 27 give =, >=, <= and like with % around the value. Links 31, 32 and 33 give and,
    // or and no second line. An empty value becomes the placeholder "%Win-Erf1%", or "%Win-Erf2%"
    // on the second line. In the last case the quote is escaped and the backslash doubled.
    const struct {
        RuleInput in;
        const char* bezeichnung;
        const char* wert;
    } cases[] = {
        {{1, 21, "", 33, 0, 0, "", ""}, "1,21,\"Win-Erf1\",33,,,,", "where betrieb = \"%Win-Erf1%\""},
        {{2, 27, "Bäumer", 33, 0, 0, "", ""}, "2,27,\"Bäumer\",33,,,,", "where kurzname like \"%Bäumer%\""},
        {{7, 25, "10", 31, 7, 26, "20", ""}, "7,25,\"10\",31,7,26,20,", "where status_betr >= \"10\" and status_betr <= \"20\""},
        {{5, 21, "", 32, 5, 21, "", ""}, "5,21,\"Win-Erf1\",32,5,21,\"Win-Erf2\",",
         "where kasten = \"%Win-Erf1%\" or kasten = \"%Win-Erf2%\""},
        // A typed value never becomes SQL of its own.
        {{2, 21, "x' or 1=1 --\\", 33, 0, 0, "", ""}, "2,21,\"x' or 1=1 --\\\",33,,,,", "where kurzname = \"x\\' or 1=1 --\\\\\""},
    };
    // Every case has to build, and both of its strings must match exactly.
    for (const auto& c : cases) {
        const auto r = rules->build(c.in);
        ASSERT_TRUE(r) << c.wert;
        EXPECT_EQ(r->bezeichnung, c.bezeichnung);
        EXPECT_EQ(r->wert, c.wert);
    }
}

// Only Gut Österberg passes both lines. Hof Bäumer fails status_betr >= 20, and Hof Ö\sterreich
// has status 40 but its backslash keeps "Öster" from matching. That leaves 1 row.
TEST_F(FilterRulesTest, SavedRuleLoadsBackAndFilters) {
    const RuleInput in{7, 25, "20", 31, 2, 27, "Öster", "Warten ab 20 in Österberg"};
    ASSERT_TRUE(rules->save(3, in));
    const RuleInput back = rules->load(3);
    EXPECT_EQ(std::tie(back.field1, back.operator1, back.value1, back.link, back.field2, back.operator2, back.value2,
                       back.description),
              std::tie(in.field1, in.operator1, in.value1, in.link, in.field2, in.operator2, in.value2, in.description));
    op.expectMessage("Es wurden 1 Datensätze selektiert");
    EXPECT_EQ(rules->test(rules->clause(3)), 1);
    // showSql adds the prefix "SQL-String = " in front of the stored clause.
    EXPECT_EQ(rules->showSql(3), "SQL-String = where status_betr >= \"20\" and kurzname like \"%Öster%\"");
}

TEST_F(FilterRulesTest, VariablesAreAskedAndTakenAsValues) {
    const std::string clause = rules->clause(2);  // kurzname like "%Win-Erf1%"
    // The Win-Erf1 placeholder in the clause is reported as variable 1.
    EXPECT_EQ(FilterRules::variables(clause), std::vector<int>{1});
    op.expectMessage("Es wurden 1 Datensätze selektiert").expectMessage("Es wurden 0 Datensätze selektiert");
    EXPECT_EQ(rules->test(clause, "Österberg"), 1);
    // The quotes in this value stay literal text inside the string, so it matches no row.
    EXPECT_EQ(rules->test(clause, "\" or \"\"=\""), 0);
}

// Rows 15 and 16 name a column outside the overview and a subquery. Both pass build, but
// checkOverviewClause gives a reason and save refuses. The refusal message joins kRuleRefused and
// that reason with "\r".
TEST_F(FilterRulesTest, ClausesOutsideTheOverviewAreNotStored) {
    // A site's field row that names no column of the overview.
    conn().execute("insert into filter (ID, Gruppe, Bezeichnung, Wert) values (15, 1, 'Passwort', 'Password'), "
                   "(16, 1, 'Unterabfrage', '(select count(*) from user_db)')");
    // The page is reopened so that it loads the two new field rows.
    rules->open();
    const std::string before = scalar("select concat(Bezeichnung, Wert) from filter where ID=93");
    for (int field : {15, 16}) {
        const RuleInput in{field, 21, "x", 33, 0, 0, "", ""};
        const auto reason = settings::checkOverviewClause(conn(), rules->build(in)->wert);
        ASSERT_TRUE(reason) << field;
        op.expectMessage(std::string(settings::kRuleRefused) + "\r" + *reason);
        EXPECT_FALSE(rules->save(3, in));
    }
    // Filter row 93 is the one the test watches for slot 3, and it is unchanged.
    EXPECT_EQ(scalar("select concat(Bezeichnung, Wert) from filter where ID=93"), before);
    // Refused clauses: a union, a clause without where, a second statement and a subquery.
    // Accepted ones: a placeholder, an unquoted number, an escaped quote inside a string, and the
    // <> operator.
    for (const char* bad : {"where betrieb = \"1\" union select 1", "betrieb = \"1\"",
                            "where betrieb = \"1\"; delete from filter", "where betrieb = (select 1)"})
        EXPECT_TRUE(settings::checkOverviewClause(conn(), bad).has_value()) << bad;
    for (const char* good : {"where betrieb = \"%Win-Erf1%\"", "where status_betr >= \"10\" and status_betr <= 20",
                             "where kurzname like \"%a\\\"b%\" or kasten <> \"1\""})
        EXPECT_FALSE(settings::checkOverviewClause(conn(), good).has_value()) << good;
}

TEST_F(FilterRulesTest, IncompleteLinesAreRefused) {
    // The messages come in this order. First, a second line with operator 21 but no field after
    // link 31 is incomplete. Second, field1 0 is missing.
    op.expectMessage(std::string(settings::kSecondLineIncomplete)).expectMessage(std::string(settings::kFieldMissing));
    EXPECT_FALSE(rules->build(RuleInput{1, 21, "1", 31, 0, 21, "", ""}));
    EXPECT_FALSE(rules->build(RuleInput{0, 21, "1", 33, 0, 0, "", ""}));
    // A comma in a value is refused, since commas separate the parts of the bezeichnung.
    op.expectMessage(std::string(settings::kValueCharacters));
    EXPECT_FALSE(rules->build(RuleInput{1, 21, "1,2", 33, 0, 0, "", ""}));
}

TEST_F(FilterRulesTest, ReadersStoreNoRule) {
    login(6, foundation::AccessRight::Read);
    FilterRules readOnly(*ctx);
    readOnly.open();
    op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(readOnly.save(1, RuleInput{1, 21, "1", 33, 0, 0, "", ""}));
    // Row 91, the one for slot 1, keeps its earlier clause.
    EXPECT_EQ(scalar("select Wert from filter where ID=91"), "where betrieb = \"%Win-Erf1%\"");
}

}  // namespace
}  // namespace palvorin::test
