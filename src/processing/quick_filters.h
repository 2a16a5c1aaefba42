#pragma once
// The view tools of the overview's tool strip: the quick filters F1 to F4
// with the values their rules ask for, "&0", the status buttons, the
// counter of view actions with "Rückgängig", and the columns the column
// switch hides. The active filter stays in the overview, so rebuilds,
// refreshes and title sorts keep it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/context.h"
#include "processing/filter_rule.h"
#include "processing/rebuild.h"

namespace palvorin::processing {

enum class StatusButton { All, Red, Green, Yellow };

// The columns of the column switch: field, title when shown again, width in characters.
struct SwitchColumn {
    const char* field;
    const char* title;
    int widthChars;
};
inline constexpr std::array<SwitchColumn, 5> kSwitchColumns = {{{"sn", "Sender-~Name", 24},
                                                                {"ausg", "A", 1},
                                                                {"mscid1", "MSC-ID1", 10},
                                                                {"mscid2", "MSC-ID2", 10},
                                                                {"mscid3", "MSC-ID3", 10}}};

// The value panel's text for a variable.
std::string valuePrompt(std::string_view name);

class QuickFilters {
public:
    explicit QuickFilters(Rebuild& rebuild) : rebuild_(rebuild) {}

    // F1..F4 (n = 1..4). Returns the value panel's text when the rule asks
    // for a value; nullopt when the filter was applied or refused.
    std::optional<std::string> apply(foundation::Context& ctx, int n);
    // Enter in the value field: the next prompt, or nullopt (applied, or
    // removed by an empty answer).
    std::optional<std::string> enterValue(foundation::Context& ctx, std::string_view text);
    // "&0".
    void remove(foundation::Context& ctx);
    // "Status grün/rot/gelb anzeigen", "Alle Batches anzeigen".
    void showStatus(foundation::Context& ctx, StatusButton button);
    // "&Z": asks, then refreshes without the status views. True when it ran.
    bool undo(foundation::Context& ctx);
    // After a refresh: the grid shows the active filter again.
    void reapply(foundation::Context& ctx);

    // The quick filter in force (1..4), 0 for none.
    int activeButton() const { return active_; }
    // The value panel is waiting for marker 1 or 2 (0: not shown).
    int asking() const { return asking_; }
    const std::string& prompt() const { return prompt_; }
    int actions() const { return actions_; }
    const FilterValues& values() const { return values_; }

private:
    Overview& overview() { return rebuild_.overview(); }
    std::optional<std::string> evaluate(foundation::Context& ctx);
    void refuse(foundation::Context& ctx, std::string_view reason);
    void clearFilter();
    std::string variableName(foundation::Context& ctx, int marker);

    Rebuild& rebuild_;
    int active_ = 0;   // the button whose filter is in force
    int pressed_ = 0;  // the button being applied
    int asking_ = 0;
    std::string rule_, names_, prompt_;
    FilterValues values_;
    int actions_ = 0;
};

}  // namespace palvorin::processing
