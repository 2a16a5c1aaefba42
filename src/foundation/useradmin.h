#pragma once
// Set-up of user accounts outside the settings window.
#include <chrono>
#include <string>

#include "db/connection.h"

namespace palvorin::foundation {

// Creates a user with write access and user maintenance, its password stored
// as a hash. Returns the user number (the next free one; 99 stays with the
// unattended modes). Throws std::runtime_error when the name is taken.
int createWriterAccount(db::Connection& conn, const std::string& user, const std::string& password,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace palvorin::foundation
