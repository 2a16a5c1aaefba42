#pragma once
// What a command of the core needs from the running station: the main
// connection, the operator, the event log, the clock and the login.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "db/connection.h"
#include "foundation/eventlog.h"
#include "foundation/operator.h"

namespace palvorin::foundation {

enum class AccessRight { Write, Read };  // "schreiben", "lesen"

struct Context {
    db::Connection& db;
    Operator& op;
    EventLog& log;

    // Unattended run ("-i", "-e", "-v"): messages of finished operations are suppressed.
    bool unattended = false;
    bool timing = false;  // "-t"
    AccessRight right = AccessRight::Write;
    int userNr = 0;
    std::string userName;

    // Injectable clock: local time of the workstation.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // Injectable wait (the import waits for files still being written).
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };

    // Input files the commands of this run moved to "\fehler"; an unattended
    // run that rejected any ends with a status of its own.
    int rejectedFiles = 0;

    bool canWrite() const { return right == AccessRight::Write; }
};

}  // namespace palvorin::foundation
