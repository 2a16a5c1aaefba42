// The check of stored filter rules and the substitution of their values.
#include "processing/filter_rule.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "db/literal.h"

namespace palvorin::processing {

namespace {

// Text is a single- or double-quoted literal including its quotes; QuotedWord is a backquoted
// name.
enum class Kind { Word, QuotedWord, Number, Text, Marker, Symbol };

struct Token {
    Kind kind;
    // A half-open range; substitution copies the clause text between these ranges unchanged.
    std::size_t begin = 0, end = 0;  // the token's bytes in the clause
    std::string word;                // Word/QuotedWord: lower case; Symbol: the symbol
    bool wrapped = false;            // Marker: written as "%Win-ErfN%"
    int marker = 0;                  // Marker: 1 or 2
};

// On error the token list holds only what was scanned before the failure, so callers test error
// first.
struct Scan {
    std::vector<Token> tokens;
    std::optional<std::string> error;
};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool wordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Which marker (1, 2) stands at pos, written bare or as "%Win-ErfN%"; 0 for none.
int markerAt(std::string_view s, std::size_t pos, bool& wrapped) {
    // For each marker the form wrapped in "%" is tried before the bare form, so "%Win-Erf1%" is
    // recognised whole instead of as the symbol "%".
    for (int n : {1, 2}) {
        const std::string_view m = marker(n);
        if (s.substr(pos, 1) == "%" && s.substr(pos + 1, m.size()) == m && s.substr(pos + 1 + m.size(), 1) == "%") {
            wrapped = true;
            return n;
        }
        if (s.substr(pos, m.size()) == m) {
            wrapped = false;
            return n;
        }
    }
    return 0;
}

// A bare marker is 8 bytes long, a wrapped one 10.
std::size_t markerLength(const Token& t) { return marker(t.marker).size() + (t.wrapped ? 2 : 0); }

Scan scan(std::string_view s) {
    Scan out;
    auto fail = [&](std::string reason) {
        out.error = std::move(reason);
        return out;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Space, tab, CR and LF were skipped above; every other control byte is refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail("enthält ein Steuerzeichen");
        if (c == ';') return fail("enthält ein Semikolon");
        // These are tested only at a token start, so "--" inside quoted text is allowed, but
        // "a--b" is refused.
        if (c == '#' || s.substr(i, 2) == "--" || s.substr(i, 2) == "/*" || s.substr(i, 2) == "*/")
            return fail("enthält einen Kommentar");
        bool wrapped = false;
        // Markers are tried before names, otherwise "Win-Erf1" would scan as the name "win"
        // followed by "-".
        if (const int m = markerAt(s, i, wrapped)) {
            Token t{Kind::Marker, i, 0, {}, wrapped, m};
            t.end = i + markerLength(t);
            out.tokens.push_back(t);
            i = t.end;
            continue;
        }
        // A backslash skips the following byte and a doubled quote stays inside, so 'it''s' is one
        // Text token.
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == '\\') {
                    // This may step past the end, and the text then counts as unclosed.
                    j += 2;
                    continue;
                }
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {  // a doubled quote stands for one
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) return fail("enthält einen nicht abgeschlossenen Text");
            out.tokens.push_back({Kind::Text, i, j + 1, {}});
            i = j + 1;
            continue;
        }
        // A backquoted name has no escapes; its lower-cased content must later match a column.
        if (c == '`') {
            const std::size_t j = s.find('`', i + 1);
            if (j == std::string_view::npos) return fail("enthält einen nicht abgeschlossenen Namen");
            out.tokens.push_back({Kind::QuotedWord, i, j + 1, lower(s.substr(i + 1, j - i - 1))});
            i = j + 1;
            continue;
        }
        // Accepts digits, an optional fraction and an optional exponent: "1.5e-3" is one token.
        // "1e" leaves j on the "e" and fails below, and ".5" fails as a symbol.
        if (digit(c)) {
            std::size_t j = i;
            while (j < s.size() && digit(s[j])) ++j;
            if (j < s.size() && s[j] == '.') {
                ++j;
                while (j < s.size() && digit(s[j])) ++j;
            }
            if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < s.size() && digit(s[k])) {
                    j = k;
                    while (j < s.size() && digit(s[j])) ++j;
                }
            }
            // "0x41", "1abc": a number runs straight into a name.
            if (j < s.size() && wordChar(s[j])) return fail("enthält eine unzulässige Zahl");
            out.tokens.push_back({Kind::Number, i, j, {}});
            i = j;
            continue;
        }
        if (wordStart(c)) {
            std::size_t j = i;
            while (j < s.size() && wordChar(s[j])) ++j;
            // A name directly followed by "$" or a non-ASCII byte is refused as a whole.
            if (j < s.size() && (s[j] == '$' || static_cast<unsigned char>(s[j]) >= 0x80))
                return fail("enthält einen unzulässigen Namen");
            out.tokens.push_back({Kind::Word, i, j, lower(s.substr(i, j - i))});
            i = j;
            continue;
        }
        // The longest match wins: "<=>" first, then the two-character operators, then one allowed
        // character. So ".", "@", "?" and ":" never pass, which rules out qualified names and
        // variables.
        static constexpr std::array<std::string_view, 6> kDouble = {"<=", ">=", "<>", "!=", "||", "&&"};
        std::string_view sym = s.substr(i, 1);
        if (s.substr(i, 3) == "<=>") sym = s.substr(i, 3);
        else if (std::find(kDouble.begin(), kDouble.end(), s.substr(i, 2)) != kDouble.end()) sym = s.substr(i, 2);
        else if (std::string_view("=<>+-*/%!&|^~(),").find(c) == std::string_view::npos)
            return fail(std::string("enthält das unzulässige Zeichen ") + (static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "?"));
        out.tokens.push_back({Kind::Symbol, i, i + sym.size(), std::string(sym)});
        i += sym.size();
    }
    return out;
}

// Words of an expression that are neither a column nor a function.
constexpr std::string_view kKeywords[] = {
    "and",  "or",      "not",     "xor",  "like",    "between", "in",     "is",      "null",   "true",   "false",
    "regexp", "rlike", "escape",  "div",  "mod",     "binary",  "interval", "unknown", "case", "when",   "then",
    "else", "end",     "as",      "char", "signed",  "unsigned", "decimal", "integer", "date",  "datetime", "time",
    "day",  "week",    "month",   "year", "quarter", "hour",    "minute", "second"};

// Plain functions of values; nothing that reads tables, files, variables or the session.
constexpr std::string_view kFunctions[] = {
    "abs",       "ceil",     "ceiling",  "floor",    "round",       "truncate",   "mod",       "sign",
    "concat",    "concat_ws", "left",    "right",    "substring",   "substr",     "mid",       "lpad",
    "rpad",      "trim",     "ltrim",    "rtrim",    "upper",       "lower",      "ucase",     "lcase",
    "length",    "char_length", "character_length", "locate", "instr", "replace", "reverse",   "ifnull",
    "coalesce",  "nullif",   "if",       "isnull",   "greatest",    "least",      "date",      "year",
    "month",     "day",      "dayofmonth", "dayofweek", "dayofyear", "week",      "quarter",   "hour",
    "minute",    "second",   "curdate",  "current_date", "now",     "sysdate",    "date_add",  "date_sub",
    "adddate",   "subdate",  "datediff", "to_days",  "date_format", "str_to_date", "cast",     "convert"};

template <std::size_t N>
bool among(const std::string_view (&list)[N], std::string_view w) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

// Tells a call or an operator before a bracket apart from a plain name.
bool nextIsParen(const std::vector<Token>& t, std::size_t i) {
    return i + 1 < t.size() && t[i + 1].kind == Kind::Symbol && t[i + 1].word == "(";
}

// The token before i is the keyword "like": the text at i is a pattern.
bool likeContext(const std::vector<Token>& t, std::size_t i) {
    return i > 0 && t[i - 1].kind == Kind::Word && t[i - 1].word == "like";
}

// Example: "a_b%" becomes "a\_b\%", so LIKE matches those characters literally.
std::string likeEscaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// The first token must be "where" in any case, and every later word must be a keyword, a listed
// function before "(", or a column. Numbers, texts, markers and operators always pass. Brackets
// must balance.
std::optional<std::string> overviewFilterError(std::string_view clause, const std::vector<std::string>& columns) {
    const Scan sc = scan(clause);
    if (sc.error) return sc.error;
    const auto& t = sc.tokens;
    if (t.empty() || t[0].kind != Kind::Word || t[0].word != "where") return std::string("beginnt nicht mit \"where\"");
    // A clause consisting only of "where" has no condition.
    if (t.size() < 2) return std::string("enthält keine Bedingung");
    std::vector<std::string> cols;
    // Columns are lowered because scanned words are lowered, so matching ignores case.
    for (const auto& c : columns) cols.push_back(lower(c));
    auto isColumn = [&](const std::string& w) { return std::find(cols.begin(), cols.end(), w) != cols.end(); };
    int depth = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind == Kind::Symbol) {
            if (k.word == "(") ++depth;
            // Depth turns negative at a ")" that has no open bracket before it, as in "where a) or
            // (b".
            if (k.word == ")" && --depth < 0) return std::string("enthält eine Klammer zu viel");
            continue;
        }
        if (k.kind == Kind::QuotedWord) {
            if (!isColumn(k.word)) return "enthält den unbekannten Namen " + k.word;
            continue;
        }
        if (k.kind != Kind::Word) continue;
        // "in (", "and (", "not (" are operators before a bracket; other words there are calls.
        if (among(kKeywords, k.word) || (nextIsParen(t, i) ? among(kFunctions, k.word) : isColumn(k.word))) continue;
        if (k.word == "select" || k.word == "from") return std::string("enthält eine Unterabfrage");
        return "enthält den unbekannten Namen " + k.word;
    }
    if (depth != 0) return std::string("enthält eine nicht geschlossene Klammer");
    return std::nullopt;
}

// The column list is read from the server on each call.
std::optional<std::string> overviewFilterError(db::Connection& conn, std::string_view clause) {
    return overviewFilterError(clause, conn.columnsOf("work_batch_neu"));
}

// A plain substring search, so a marker inside quoted text or wrapped in "%" also counts.
bool holdsMarker(std::string_view clause, int n) { return clause.find(marker(n)) != std::string_view::npos; }

// Works in one pass over the tokens, so an inserted value is never scanned again as a marker. All
// text between replaced tokens, whitespace included, is copied unchanged.
std::string substituteFilterValues(std::string_view clause, const FilterValues& values) {
    const Scan sc = scan(clause);
    // Only checked rules reach here; a rule that does not scan keeps its markers.
    if (sc.error) return std::string(clause);
    // Marker 1 reads values[0], marker 2 values[1].
    auto valueOf = [&](int n) -> const std::optional<std::string>& { return values[std::size_t(n - 1)]; };
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < sc.tokens.size(); ++i) {
        const Token& k = sc.tokens[i];
        const bool like = likeContext(sc.tokens, i);
        std::string replacement;
        // A marker without a value falls through to continue and is copied unchanged with the next
        // gap.
        if (k.kind == Kind::Marker && valueOf(k.marker)) {
            const std::string& v = *valueOf(k.marker);
            // Outside LIKE, the bare and wrapped forms both become the quoted value, so the "%"
            // are dropped. In LIKE, the wrapped form keeps them as wildcards around the escaped
            // value: "a_b" gives a quoted "%a\_b%".
            replacement = !like ? db::q(v) : db::q(k.wrapped ? "%" + likeEscaped(v) + "%" : likeEscaped(v));
        } else if (k.kind == Kind::Text) {
            // The text between its opening and closing quote.
            const std::string_view body = clause.substr(k.begin + 1, k.end - k.begin - 2);
            std::string changed;
            bool any = false;
            for (std::size_t p = 0; p < body.size();) {
                bool wrapped = false;
                const int n = markerAt(body, p, wrapped);
                // Inside a LIKE pattern only a bare marker is replaced, escaped for the text
                // through db::escape.
                if (n && valueOf(n) && (!like || !wrapped)) {
                    changed += db::escape(like ? likeEscaped(*valueOf(n)) : *valueOf(n));
                    p += marker(n).size() + (wrapped ? 2 : 0);
                    any = true;
                } else if (n && valueOf(n)) {  // "%Win-ErfN%" of a pattern: the "%" stay
                    changed += '%';
                    ++p;
                } else {
                    changed += body[p++];
                }
            }
            // A text with no replaced marker stays in the gap and is copied unchanged later.
            if (!any) continue;
            // The text keeps its own opening and closing quote characters.
            replacement = clause[k.begin] + changed + clause[k.end - 1];
        } else {
            continue;
        }
        // Copies the unchanged stretch from the end of the last replaced token to this one.
        out.append(clause.substr(copied, k.begin - copied));
        out += replacement;
        copied = k.end;
    }
    // The rest after the last replaced token, or the whole clause when nothing was replaced.
    out.append(clause.substr(copied));
    return out;
}

}  // namespace palvorin::processing
