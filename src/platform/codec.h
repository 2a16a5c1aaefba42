#pragma once
// Windows-1252 <-> UTF-8 at the file boundary. Inside the program all text
// is UTF-8; every file the station reads or writes is cp1252 with CR LF.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::platform {

// Every byte maps to one code point. The five bytes cp1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same value,
// as Windows' own conversion does.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters without a cp1252 byte, and malformed UTF-8, become "?".
std::string utf8ToCp1252(std::string_view text);

// The whole file as raw bytes. Throws std::filesystem::filesystem_error
// carrying the OS error code (see ioerror.h for the message numbers).
std::string readFileBytes(const std::filesystem::path& file);

// The lines of a file as raw bytes, split at CR LF or LF (a lone CR stays in
// the line). No empty line is produced for a final line break. Slice
// fixed-width fields from these bytes, then decode.
std::vector<std::string> readLines(const std::filesystem::path& file);
std::vector<std::string> splitLines(std::string_view bytes);
// Lines of a file from outside whose line ends may be CR LF, LF or a lone CR
// (each ends one line). No empty line is produced for a final line break.
std::vector<std::string> splitLinesAnyEnd(std::string_view bytes);

// Writes UTF-8 lines as cp1252, each ended by CR LF.
class TextWriter {
public:
    enum class Mode { Truncate, Append };
    TextWriter() = default;
    // Throws std::filesystem::filesystem_error when the file cannot be opened.
    explicit TextWriter(const std::filesystem::path& file, Mode mode = Mode::Truncate);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void open(const std::filesystem::path& file, Mode mode = Mode::Truncate);
    bool isOpen() const { return fd_ >= 0; }
    // Throws std::filesystem::filesystem_error when the data cannot be written.
    void writeLine(std::string_view utf8);
    // Writes what is buffered and closes; throws like writeLine.
    void close();

private:
    void flush();
    [[noreturn]] void fail(const char* what, int err);
    std::filesystem::path file_;
    std::string buffer_;
    int fd_ = -1;
};

void writeTextFile(const std::filesystem::path& file, const std::vector<std::string>& utf8Lines);

}  // namespace palvorin::platform
