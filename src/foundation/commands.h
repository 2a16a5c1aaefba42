#pragma once
// Where each command of the main window starts: the page it belongs to and
// whether it changes data. The window only binds its controls to these names.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "foundation/context.h"

namespace palvorin::foundation {

class Operator;

enum class Page { Betriebe = 0, Batch = 1, Stamm = 2 };

constexpr unsigned pageBit(Page p) { return 1u << static_cast<unsigned>(p); }

struct CommandRule {
    std::string_view handler;  // e.g. "ImportBtnClick"
    unsigned pages = 0;        // pageBit()s of the tabs it works on; 0: any tab
    bool changing = false;     // hidden from and refused to readers
};

// nullopt for a handler without a rule (works everywhere, for everybody).
std::optional<CommandRule> commandRule(std::string_view handler);

// The start of every command: on the wrong tab, or a changing command of a
// reader, the operator gets "Funktion nicht erlaubt" and the command does
// nothing.
bool commandAllowed(Operator& op, std::string_view handler, Page active, AccessRight right);

// Whether the login leaves a menu command usable: main-user mode, readers
// and low disk space (restrictedMenus) disable settings, group deletion,
// import, data reorganisation and follow-up registration; the user
// maintenance needs Zugang_benutzer "J".
bool menuAllowed(std::string_view handler, bool restrictedMenus, bool userMaintenance);

// Hints of the quick-filter buttons F1..F4 and the reset button, from the
// filter rows 91..94 (Beschreib); a missing row keeps the default hint.
std::array<std::string, 5> quickFilterHints(db::Connection& conn);
std::array<std::string, 5> defaultQuickFilterHints();

}  // namespace palvorin::foundation
