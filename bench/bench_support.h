#pragma once
// What every benchmark needs: a silent operator, a clock, a fresh schema.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "foundation/operator.h"
#include "platform/codec.h"

namespace palvorin::bench {

using Clock = std::chrono::steady_clock;

// Answers No/Cancel, keeps the messages and shows warnings and errors.
class QuietOperator : public foundation::Operator {
public:
    void message(std::string_view text, foundation::MessageKind kind) override {
        messages.emplace_back(text);
        if (kind != foundation::MessageKind::Info) std::cerr << text << '\n';
    }
    bool askYesNo(std::string_view) override { return false; }
    foundation::Answer askYesNoCancel(std::string_view) override { return foundation::Answer::Cancel; }
    void progress(int, int, std::string_view) override {}
    void progressText(std::string_view) override {}
    void busy(bool) override {}
    std::optional<std::filesystem::path> chooseFile(std::string_view, const std::filesystem::path&,
                                                    std::string_view) override {
        return std::nullopt;
    }
    void statusPanel(int, std::string_view) override {}
    std::vector<std::string> messages;
};

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
inline double seconds(Clock::time_point a, Clock::time_point b) { return seconds(b - a); }

// Loads the schema and the site defaults of this checkout.
inline void loadSchema(db::Connection& conn) {
    const std::filesystem::path sql = std::filesystem::path(PALVORIN_SOURCE_DIR) / "sql";
    conn.executeScript(platform::readFileBytes(sql / "schema.sql"));
    conn.executeScript(platform::readFileBytes(sql / "defaults.sql"));
}

}  // namespace palvorin::bench
