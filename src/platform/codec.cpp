/*
 * Converts between Windows-1252 bytes and UTF-8 text and does the raw file I/O around that
 * conversion. Decoding maps each byte through toCodePoint and appendUtf8, and encoding walks the
 * text with nextCodePoint and maps back with toByte; both return pure ASCII input unchanged.
 * Reading yields raw bytes for splitLines or splitLinesAnyEnd to cut. TextWriter buffers encoded
 * CR LF lines and writes them out in 64 KiB batches.
 */
#include "platform/codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace palvorin::platform {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the range is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char32_t toCodePoint(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char32_t(b);
}

int toByte(char32_t cp) {
    // Below 0x80 and from 0xA0 to 0xFF the code point is the byte itself; only the 32 table
    // entries need a search, and anything else, including U+FFFD from bad input, becomes "?".
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return int(0x80 + i);
    return '?';
}

// For é (0xE9) this emits 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Next code point of UTF-8 text; a malformed or overlong sequence yields U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t cp = 0;
    // A stray continuation byte, or a lead byte from 0xF8 up, consumes only itself.
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
    else return 0xFFFD;
    // A truncated sequence also consumes only its lead byte, so the bytes after it are decoded
    // afresh.
    if (i + extra > s.size()) return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // The offending byte is not consumed, so the next call starts at it.
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra;
    constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Each length has a smallest legal value: C0 80 decodes to 0, which is below 0x80, so it is
    // rejected and later encodes as "?".
    if (cp < kMin[extra]) return 0xFFFD;  // overlong
    return cp;
}

[[noreturn]] void throwFs(const char* what, const std::filesystem::path& file, int err) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(err, std::generic_category()));
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    // Most fields of the files are plain ASCII, which both encodings share.
    if (isAscii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) appendUtf8(out, toCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out += char(toByte(nextCodePoint(text, i)));
    return out;
}

std::string readFileBytes(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throwFs("cannot open", file, errno);
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close, which may overwrite it.
            const int err = errno;
            ::close(fd);
            throwFs("cannot read", file, err);
        }
        if (n == 0) break;
        data.append(buf, std::size_t(n));
    }
    ::close(fd);
    return data;
}

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop ends when start reaches the end, so a trailing LF adds no empty line: "a\r\nb\n"
    // gives "a" and "b", and empty input gives no lines.
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        std::size_t end = lf;
        // Only a CR directly before the LF is dropped; a CR elsewhere stays in the line.
        if (end > start && bytes[end - 1] == '\r') --end;
        lines.emplace_back(bytes.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> splitLinesAnyEnd(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one line end, but CR CR ends two lines: "a\r\rb" gives "a", "", "b".
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
    return splitLines(readFileBytes(file));
}

TextWriter::TextWriter(const std::filesystem::path& file, Mode mode) { open(file, mode); }

TextWriter::~TextWriter() {
    if (fd_ >= 0) {
        try {
            close();
        } catch (...) {
            // Destructors must not throw; callers that care call close().
        }
    }
}

void TextWriter::open(const std::filesystem::path& file, Mode mode) {
    // Reopening first closes the previous file and writes out its buffer, which may throw before
    // the new file is opened.
    if (fd_ >= 0) close();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    fd_ = ::open(file.c_str(), flags, 0666);
    if (fd_ < 0) throwFs("cannot create", file, errno);
    file_ = file;
    buffer_.clear();
}

void TextWriter::writeLine(std::string_view utf8) {
    if (fd_ < 0) throwFs("file not open", file_, EBADF);
    buffer_ += utf8ToCp1252(utf8);
    buffer_ += "\r\n";
    // Lines collect until 64 KiB are buffered, so a small file is written only by close.
    if (buffer_.size() >= 65536) flush();
}

void TextWriter::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // write may store only part of the buffer, so the loop continues from the offset it
        // reached; an interrupted write is retried.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", errno);
        }
        done += std::size_t(n);
    }
    buffer_.clear();
}

void TextWriter::close() {
    if (fd_ < 0) return;
    flush();
    // fd_ is cleared before ::close, so a failing close still leaves the writer closed and the
    // destructor does not close the descriptor again.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwFs("cannot close", file_, errno);
}

void TextWriter::fail(const char* what, int err) {
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    throwFs(what, file_, err);
}

void writeTextFile(const std::filesystem::path& file, const std::vector<std::string>& utf8Lines) {
    TextWriter w(file);
    for (const auto& line : utf8Lines) w.writeLine(line);
    // The explicit close reports write and close errors that the destructor would swallow.
    w.close();
}

}  // namespace palvorin::platform
