// Stored filter rules: which rules may be applied, and how the operator's
// values take the markers' places.
#include <gtest/gtest.h>

#include "processing/filter_rule.h"

namespace palvorin::test {
namespace {

using processing::FilterValues;
using processing::overviewFilterError;
using processing::substituteFilterValues;

// The column names the checks are given. A name that is neither among these nor an accepted
// keyword or function, such as passwort, is refused.
const std::vector<std::string> kColumns = {"ID",     "block",  "edvnr", "status_betr", "betrieb", "ae",
                                           "kurzname", "prd", "kasten", "batch",       "status_batch", "prkna",
                                           "udat",   "gname"};

// Each accepted rule returns no error. Column names match in any letter case or inside backquotes,
// and functions such as concat, upper, date_sub and curdate pass. A semicolon, a comment mark, or
// a doubled or backslash-escaped quote inside a quoted text isn't taken as syntax.
TEST(FilterRule, RulesOverTheOverviewsColumnsAreApplied) {
    for (const char* rule : {
             "where betrieb = \"%Win-Erf1%\"",
             "where kurzname like \"%Win-Erf1%\"",
             "where status_betr >= \"10\" and status_betr <= \"20\"",
             "WHERE (kasten=batch) or (kasten>0) OR not (batch>0)",
             "where `Betrieb` in ('1', '2') and prd between \"2024-01-01\" and curdate()",
             "where concat(betrieb, ae) = Win-Erf1 and upper(kurzname) like 'M%'",
             "where udat >= date_sub(now(), interval 3 day) and status_batch is not null",
             "where kurzname = \"Hof \\\"Sonne\\\"; -- kein Kommentar\" or kurzname = 'it''s'",
         })
        EXPECT_EQ(overviewFilterError(rule, kColumns), std::nullopt) << rule;
}

// Each refused rule yields one fixed German reason. Unknown names are reported lower case, so
// Password is reported as password. A select inside brackets is reported as a subquery rather than
// as an unknown name.
TEST(FilterRule, RulesThatCouldDoMoreThanFilterAreRefused) {
    struct Case {
        const char* rule;
        const char* reason;
    };
    const Case cases[] = {
        {"betrieb = 1", "beginnt nicht mit \"where\""},
        {"where", "enthält keine Bedingung"},
        {"where betrieb = 1; drop table stamm_adr", "enthält ein Semikolon"},
        {"where betrieb = 1 -- rest", "enthält einen Kommentar"},
        {"where betrieb = 1 # rest", "enthält einen Kommentar"},
        {"where betrieb = 1 /*! or 1=1 */", "enthält einen Kommentar"},
        {"where betrieb in (select BS from stamm_adr)", "enthält eine Unterabfrage"},
        {"where betrieb = stamm_adr.BS", "enthält das unzulässige Zeichen ."},
        {"where betrieb = 1 union select * from user_db", "enthält den unbekannten Namen union"},
        {"where passwort = 1", "enthält den unbekannten Namen passwort"},
        {"where `Password` = 1", "enthält den unbekannten Namen password"},
        {"where sleep(5) = 0", "enthält den unbekannten Namen sleep"},
        {"where load_file(\"/etc/passwd\") > \"\"", "enthält den unbekannten Namen load_file"},
        {"where betrieb = @x", "enthält das unzulässige Zeichen @"},
        {"where betrieb = 0x41", "enthält eine unzulässige Zahl"},
        {"where (betrieb = 1", "enthält eine nicht geschlossene Klammer"},
        {"where betrieb = 1)", "enthält eine Klammer zu viel"},
        {"where betrieb = \"offen", "enthält einen nicht abgeschlossenen Text"},
        {"where betrieb = 1 into outfile '/tmp/x'", "enthält den unbekannten Namen into"},
        {"where betrieb = 1\x01", "enthält ein Steuerzeichen"},
        {"where betrieb = 1 order by betrieb", "enthält den unbekannten Namen order"},
    };
    for (const Case& c : cases) EXPECT_EQ(overviewFilterError(c.rule, kColumns), std::string(c.reason)) << c.rule;
}

// FilterValues holds one optional value per marker, first for Win-Erf1 and then for Win-Erf2, as
// the two-marker case shows. In a LIKE pattern the value's % and _ first get a backslash so they
// stay text, and then every backslash is doubled for the quoted literal. So 100% _Bio becomes
// 100\\% \\_Bio, and a\b becomes a\\\\b: one backslash turns into two for LIKE and four in the
// literal.
TEST(FilterRule, ValuesBecomeLiteralTextWhateverTheyHold) {
    struct Case {
        const char* rule;
        FilterValues values;
        const char* clause;
    };
    const Case cases[] = {
        // "=": the quoted "%Win-Erf1%" is the value itself.
        {"where betrieb = \"%Win-Erf1%\"", {"1234", std::nullopt}, "where betrieb = \"1234\""},
        // LIKE: the rule's "%" stay wildcards, the value's are text.
        {"where kurzname like \"%Win-Erf1%\"", {"100% _Bio", std::nullopt}, "where kurzname like \"%100\\\\% \\\\_Bio%\""},
        {"where kurzname like 'Win-Erf1%'", {"a\\b", std::nullopt}, "where kurzname like 'a\\\\\\\\b%'"},
        // A bare marker becomes a quoted literal.
        {"where betrieb = Win-Erf1", {"1 or 1=1", std::nullopt}, "where betrieb = \"1 or 1=1\""},
        {"where kasten = %Win-Erf1%", {"x\"y", std::nullopt}, "where kasten = \"x\\\"y\""},
        {"where kurzname like %Win-Erf1%", {"%", std::nullopt}, "where kurzname like \"%\\\\%%\""},
        // Quotes, backslashes, brackets and statements stay inside the literal.
        {"where betrieb = \"%Win-Erf1%\"", {"\"; drop table x; -- )", std::nullopt},
         "where betrieb = \"\\\"; drop table x; -- )\""},
        {"where betrieb = 'Win-Erf1'", {"'", std::nullopt}, "where betrieb = '\\''"},
        // Two markers in one pass: a value is never read as a marker.
        {"where betrieb = \"%Win-Erf1%\" or kasten = \"%Win-Erf2%\"", {"Win-Erf2", "7"},
         "where betrieb = \"Win-Erf2\" or kasten = \"7\""},
        // A marker without value stays for the next question.
        {"where betrieb = \"%Win-Erf1%\" or kurzname like \"%Win-Erf2%\"", {"5", std::nullopt},
         "where betrieb = \"5\" or kurzname like \"%Win-Erf2%\""},
    };
    for (const Case& c : cases) {
        const std::string clause = substituteFilterValues(c.rule, c.values);
        EXPECT_EQ(clause, c.clause) << c.rule;
        // Each substituted clause must also pass the rule check. This shows that none of these
        // values turns an accepted rule into a refused one.
        EXPECT_EQ(overviewFilterError(clause, kColumns), std::nullopt) << clause;
    }
}

}  // namespace
}  // namespace palvorin::test
