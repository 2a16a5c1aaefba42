#pragma once
// The event log: every import, export and correction leaves entries in
// logdaten. Callers pass raw values; the writer quotes them itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::foundation {

struct LogEntry {
    int kind = 0;    // art_id
    int action = 0;  // aktions_id
    std::int64_t block = 0;
    std::string text1, text2, text3, text4;
    int user = 0;    // Usernr of the corrections pending for one user (kind 70); 0: none
};

class EventLog {
public:
    virtual ~EventLog() = default;
    virtual void write(const LogEntry& entry) = 0;
    void write(int kind, int action, std::int64_t block, std::string_view t1 = {}, std::string_view t2 = {},
               std::string_view t3 = {}, std::string_view t4 = {}) {
        write(LogEntry{kind, action, block, std::string(t1), std::string(t2), std::string(t3), std::string(t4)});
    }
};

// The insert statement of one entry; an empty text is stored as " ".
std::string logInsertStatement(const LogEntry& entry);

// Keeps entries in memory (tests, and callers that collect before writing).
class MemoryEventLog : public EventLog {
public:
    void write(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;
};

}  // namespace palvorin::foundation
