#pragma once
// The rights the settings and registration commands check in the core,
// whatever the window shows: writers change, and only users with
// Zugang_benutzer "J" reach the user administration.
#include <string_view>

#include "foundation/context.h"

namespace palvorin::settings {

inline constexpr std::string_view kNotAllowed = "Funktion nicht erlaubt";

// False (after "Funktion nicht erlaubt") for a reader.
bool mayChange(foundation::Context& ctx);
// Whether the logged-in user's row carries Zugang_benutzer "J" (read from
// the server, not from the window's state).
bool hasUserMaintenance(foundation::Context& ctx);
// mayChange and hasUserMaintenance; the operator is told when refused.
bool mayAdministerUsers(foundation::Context& ctx);

}  // namespace palvorin::settings
