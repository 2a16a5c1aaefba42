// The filter rules page.
#include "settings/filter_rules.h"

#include "foundation/text.h"
#include "processing/filter_rule.h"
#include "settings/guard.h"

namespace palvorin::settings {

using foundation::MessageKind;

namespace {

// Reads the filter rows of group g in ID order. open() fills the fields, operators, links and
// rules from groups 1 to 4.
std::vector<FilterChoice> group(db::Connection& db, int g) {
    std::vector<FilterChoice> out;
    const auto rs = db.query("select * from filter where Gruppe=" + db::n(g) + " order by ID");
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        out.push_back({int(rs.at(r, "ID").toInt()), rs.at(r, "Bezeichnung").str(), rs.at(r, "Wert").str()});
    return out;
}

// Always yields at least one element, and quotes get no special treatment. For example, "a,,b"
// gives {"a","","b"} and "" gives {""}.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Anything other than one to six digits gives 0, the empty choice. The six-digit cap keeps stoi
// inside int range.
int toId(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6) return 0;
    return std::stoi(s);
}

}  // namespace

std::optional<std::string> checkOverviewClause(db::Connection& db, std::string_view clause) {
    // The overview's own check: what may be stored is what may be applied.
    return processing::overviewFilterError(db, clause);
}

// Reloads all four lists; save() calls it again after storing.
void FilterRules::open() {
    fields_ = group(ctx_.db, 1);
    operators_ = group(ctx_.db, 2);
    links_ = group(ctx_.db, 3);
    rules_ = group(ctx_.db, 4);
}

// Names are numbered by position in rules_, not taken from the row IDs.
std::vector<std::string> FilterRules::ruleNames() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rules_.size(); ++i) out.push_back("Regel " + std::to_string(i + 1));
    return out;
}

const FilterChoice* FilterRules::find(const std::vector<FilterChoice>& list, int id) const {
    for (const auto& c : list)
        if (c.id == id) return &c;
    return nullptr;
}

bool FilterRules::hasSecondLine(int link) const {
    // For example, with loaded link IDs {5,6,7}, link 7 or 0 means one line and link 5 or 6 means
    // two. With fewer than three links loaded, only 0 means one line.
    return link != 0 && !(links_.size() >= 3 && links_[2].id == link);
}

RuleInput FilterRules::load(int n) const {
    RuleInput in;
    // Rule n is the row 90 + n, so n = 2 reads ID 92.
    const auto rs = ctx_.db.query("select * from filter where ID=" + db::n(90 + n));
    if (rs.empty()) return in;
    in.description = rs.at(0, "Beschreib").str();
    // Quotes are removed before splitting. A one-line rule stored as 3,1,"Win-Erf1",,,,, becomes
    // "3,1,Win-Erf1,,,,," and splits into eight parts.
    const std::string b = foundation::removeChar(rs.at(0, "Bezeichnung").str(), "\"");
    if (b.empty()) return in;
    auto parts = split(b, ',');
    // Pads a short record so indices 0 to 6 exist, and drops the empty part after the trailing
    // comma.
    parts.resize(7);
    // A stored placeholder stands for a value left empty, so its control comes back empty.
    const auto value = [](const std::string& v) { return v.find("Win-Erf") != std::string::npos ? std::string() : v; };
    in.field1 = toId(parts[0]);
    in.operator1 = toId(parts[1]);
    in.value1 = value(parts[2]);
    in.link = toId(parts[3]);
    in.field2 = toId(parts[4]);
    in.operator2 = toId(parts[5]);
    in.value2 = value(parts[6]);
    return in;
}

std::optional<BuiltRule> FilterRules::build(const RuleInput& in) const {
    const FilterChoice* f1 = find(fields_, in.field1);
    const FilterChoice* o1 = find(operators_, in.operator1);
    if (!f1 || !o1) {
        // The field is checked first; the operator message appears only when the field is set.
        ctx_.op.message(f1 ? "Angabe \"Operator\" ist nicht gefüllt !" : kFieldMissing, MessageKind::Warning);
        return std::nullopt;
    }
    // Both values are checked, even when there is no second line, because a comma or quote would
    // break the comma-split record that load() reads.
    for (const std::string* v : {&in.value1, &in.value2})
        if (v->find_first_of(",\"") != std::string::npos) {
            ctx_.op.message(kValueCharacters, MessageKind::Warning);
            return std::nullopt;
        }
    BuiltRule r;
    // An empty value becomes the line's variable in "%...%". The "wie" operator, in any case,
    // wraps a typed value in % as a pattern; other operators take it as a plain quoted literal.
    const auto valuePart = [](const FilterChoice& op, const std::string& v, const char* variable) {
        if (v.empty()) return std::string(" \"%") + variable + "%\"";
        // Typed values are literals, never SQL of their own.
        if (foundation::lowerCase(op.bezeichnung) == "wie") return " \"%" + db::escape(v) + "%\"";
        return " \"" + db::escape(v) + "\"";
    };
    // For example, field 3, operator 1 and an empty value give 3,1,"Win-Erf1", and the clause
    // "where <field> <op> "%Win-Erf1%"".
    r.bezeichnung = std::to_string(f1->id) + "," + std::to_string(o1->id) + ",\"" +
                    (in.value1.empty() ? std::string("Win-Erf1") : in.value1) + "\",";
    r.wert = "where " + f1->wert + " " + o1->wert + valuePart(*o1, in.value1, "Win-Erf1");
    if (hasSecondLine(in.link)) {
        const FilterChoice* l = find(links_, in.link);
        const FilterChoice* f2 = find(fields_, in.field2);
        const FilterChoice* o2 = find(operators_, in.operator2);
        if (!l || !f2 || !o2) {
            ctx_.op.message(kSecondLineIncomplete, MessageKind::Warning);
            return std::nullopt;
        }
        r.bezeichnung += std::to_string(l->id) + "," + std::to_string(f2->id) + "," + std::to_string(o2->id) + "," +
                         (in.value2.empty() ? std::string("\"Win-Erf2\"") : in.value2) + ",";
        r.wert += " " + l->wert + " " + f2->wert + " " + o2->wert + valuePart(*o2, in.value2, "Win-Erf2");
    } else {
        // The link ID is still recorded when it is the third link, so load() restores it, followed
        // by four empty slots.
        r.bezeichnung += (in.link ? std::to_string(in.link) : std::string()) + ",,,,";
    }
    return r;
}

bool FilterRules::save(int n, const RuleInput& in) {
    if (!mayChange(ctx_)) return false;
    // n must name a rule row that open() loaded, so 0 or an unknown rule is refused without a
    // message.
    if (n < 1 || !find(rules_, 90 + n)) return false;
    const auto r = build(in);
    if (!r) return false;
    // The built clause must pass the overview's own check. The reason is shown on a new line after
    // kRuleRefused.
    if (const auto problem = checkOverviewClause(ctx_.db, r->wert)) {
        ctx_.op.message(std::string(kRuleRefused) + "\r" + *problem, MessageKind::Warning);
        return false;
    }
    ctx_.db.execute("update filter set Bezeichnung=" + db::q(r->bezeichnung) + ", Wert=" + db::q(r->wert) +
                    ", Beschreib=" + db::q(in.description) + " where ID=" + db::n(90 + n));
    // Reloads so the lists match what is now stored.
    open();
    return true;
}

std::string FilterRules::clause(int n) const { return ctx_.db.scalar("select Wert from filter where ID=" + db::n(90 + n)); }

std::string FilterRules::showSql(int n) const { return "SQL-String = " + clause(n); }

void FilterRules::sqlMessage(std::string_view clause) const { ctx_.op.message("SQL-String = " + std::string(clause)); }

// Each variable appears at most once, always 1 before 2.
std::vector<int> FilterRules::variables(std::string_view clause) {
    std::vector<int> out;
    if (clause.find("Win-Erf1") != std::string_view::npos) out.push_back(1);
    if (clause.find("Win-Erf2") != std::string_view::npos) out.push_back(2);
    return out;
}

// The check runs first, so a refused clause is never executed. Then the variables are replaced by
// var1 and var2.
std::optional<long long> FilterRules::test(std::string_view clause, std::string_view var1, std::string_view var2) {
    if (const auto problem = checkOverviewClause(ctx_.db, clause)) {
        ctx_.op.message(std::string(kRuleRefused) + "\r" + *problem, MessageKind::Warning);
        return std::nullopt;
    }
    const std::string sql = processing::substituteFilterValues(clause, {std::string(var1), std::string(var2)});
    // The stored clause already starts with "where ", so it is appended directly after the table
    // name.
    const long long count = std::stoll(ctx_.db.scalar("select count(*) from work_batch_neu " + sql));
    ctx_.op.message("Es wurden " + std::to_string(count) + " Datensätze selektiert");
    return count;
}

}  // namespace palvorin::settings
