#pragma once
#include <stdexcept>
#include <string>

namespace palvorin::db {

// A failed database call; what() is the server's (or client's) error text,
// which the operator sees unchanged.
class DbError : public std::runtime_error {
public:
    DbError(unsigned code, const std::string& text, std::string statement = {})
        : std::runtime_error(text), code_(code), statement_(std::move(statement)) {}
    unsigned code() const noexcept { return code_; }
    const std::string& statement() const noexcept { return statement_; }

private:
    unsigned code_;
    std::string statement_;
};

}  // namespace palvorin::db
