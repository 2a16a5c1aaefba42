#pragma once
// The CSV load files of the bulk loads ("MKG.CSV", "MSC.CSV", ...): one line
// per row, every value followed by ";" (the last one too), CR LF line ends,
// Windows-1252. A ";", "\", CR, LF or NUL inside a value is escaped with
// "\" so that it can never shift the columns of a line; the LOAD DATA
// statement reads the file with ESCAPED BY "\\" and CHARACTER SET latin1.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::import {

// Appends one value (UTF-8 in, cp1252 out), escaped, followed by ";".
void appendLoadValue(std::string& out, std::string_view utf8);

// Splits one line of a load file (cp1252 bytes, without its line end) back
// into its UTF-8 values; the inverse of appendLoadValue. For checks and
// tests; a trailing CR is ignored.
std::vector<std::string> parseLoadLine(std::string_view cp1252Line);

// Appends lines to a load file (created when missing). Writes are buffered;
// failures throw std::filesystem::filesystem_error carrying the OS error.
class LoadFileWriter {
public:
    LoadFileWriter() = default;
    explicit LoadFileWriter(const std::filesystem::path& file);
    ~LoadFileWriter();
    LoadFileWriter(const LoadFileWriter&) = delete;
    LoadFileWriter& operator=(const LoadFileWriter&) = delete;

    void open(const std::filesystem::path& file);
    bool isOpen() const { return fd_ >= 0; }
    const std::filesystem::path& file() const { return file_; }

    // One value of the current line.
    void value(std::string_view utf8);
    void value(std::int64_t number);
    // Ends the current line with CR LF.
    void endLine();
    // A whole line: every value, then CR LF.
    void line(const std::vector<std::string>& values);

    // Hands the buffered bytes to the file.
    void flush();
    // Flushes and forces the data to disk; the file stays open.
    void sync();
    // Flushes, forces the data to disk and closes.
    void close();

    std::uint64_t lines() const { return lines_; }
    // Size of the file including what is still buffered.
    std::uint64_t position() const { return size_ + buffer_.size(); }
    // Cuts the file back to an earlier position (drops the lines after it),
    // also after a failed write closed the file.
    void truncate(std::uint64_t position);

private:
    [[noreturn]] void fail(const char* what, int err);
    std::filesystem::path file_;
    std::string buffer_;
    std::uint64_t lines_ = 0;
    std::uint64_t size_ = 0;  // bytes in the file
    int fd_ = -1;
};

}  // namespace palvorin::import
