#pragma once
// The page "Filterregeln": rules of the overview built from the field,
// operator and link rows of the table filter, stored as their WHERE clause
// (Wert) and the choices they came from (Bezeichnung). A rule is checked
// before it is stored: one expression over the overview's columns.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"

namespace palvorin::settings {

inline constexpr std::string_view kSecondLineIncomplete =
    "Bei Verknüpfungen mit \"Und\" oder \"Oder\" müssen Feld ud Operator der zweiten Zeile gefüllt sein ";
inline constexpr std::string_view kFieldMissing = "Angabe \"Feld\" ist nicht gefüllt !";
inline constexpr std::string_view kRuleRefused = "Die Regel ist kein gültiger Filter der Übersicht, sie wird nicht gespeichert";
inline constexpr std::string_view kValueCharacters = "Komma und Anführungszeichen sind in einem Wert nicht erlaubt";
inline constexpr std::string_view kAskVariable1 = "Bitte Wert für Variable 1 eingeben : ";
inline constexpr std::string_view kAskVariable2 = "Bitte Wert für Variable 2 eingeben : ";

struct FilterChoice {
    int id = 0;
    std::string bezeichnung;  // shown in the lists
    std::string wert;         // the SQL piece
};

// The controls of the page. A value left empty is the variable of its line.
struct RuleInput {
    int field1 = 0, operator1 = 0;
    std::string value1;
    int link = 0;  // 0 or the third link: no second line
    int field2 = 0, operator2 = 0;
    std::string value2;
    std::string description;
};

struct BuiltRule {
    std::string bezeichnung;
    std::string wert;  // "where ..."
};

// The problem with a rule's WHERE clause, nullopt when it is one expression
// over the overview's columns (variables count as values): the check the
// overview applies before it uses a rule.
std::optional<std::string> checkOverviewClause(db::Connection& db, std::string_view clause);

class FilterRules {
public:
    explicit FilterRules(foundation::Context& ctx) : ctx_(ctx) {}

    void open();
    const std::vector<FilterChoice>& fields() const { return fields_; }
    const std::vector<FilterChoice>& operators() const { return operators_; }
    const std::vector<FilterChoice>& links() const { return links_; }
    // "Regel 1", "Regel 2", ... in ID order; rule n is the row 90 + n.
    std::vector<std::string> ruleNames() const;

    // The controls of rule n as its Bezeichnung records them.
    RuleInput load(int n) const;
    // Whether a link means a second line (not 0, not the third entry).
    bool hasSecondLine(int link) const;
    // The rule of the controls; nullopt after a message (second line
    // incomplete, an operator without a field, a value with "," or '"').
    std::optional<BuiltRule> build(const RuleInput& in) const;

    // "Speichern": built, checked, stored. False when refused.
    bool save(int n, const RuleInput& in);
    // "SQL zeigen".
    std::string showSql(int n) const;
    // "SQL zeigen" as a message.
    void sqlMessage(std::string_view clause) const;
    // The stored clause of rule n.
    std::string clause(int n) const;
    // Which variables a clause asks for (1, 2).
    static std::vector<int> variables(std::string_view clause);
    // "TEST" once the variables are known: the number of overview lines the
    // clause selects, shown as "Es wurden {n} Datensätze selektiert".
    std::optional<long long> test(std::string_view clause, std::string_view var1 = {}, std::string_view var2 = {});

private:
    const FilterChoice* find(const std::vector<FilterChoice>& list, int id) const;
    foundation::Context& ctx_;
    std::vector<FilterChoice> fields_, operators_, links_, rules_;
};

}  // namespace palvorin::settings
