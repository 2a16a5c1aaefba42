/*
 * Builds the bulk-load files and reads their lines back. appendLoadValue converts a UTF-8 value to
 * cp1252 when it is not plain ASCII, escapes it and ends it with ";"; parseLoadLine undoes both
 * steps. LoadFileWriter collects values and line ends in buffer_ and hands them to an append-mode
 * descriptor once a line end brings the buffer to 64 KiB, and also on flush, sync or close. size_
 * counts the bytes that have reached the file, so position() and truncate can cut a load file back
 * to where a run began. Every failed system call goes through fail, which closes the descriptor,
 * discards the buffer and throws.
 */
#include "import/loadfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/codec.h"

namespace palvorin::import {

namespace {

// 65536 bytes; the check runs only at line ends, so a flush never splits a line between buffer and
// file.
constexpr std::size_t kFlushAt = 1 << 16;

bool special(char c) { return c == ';' || c == '\\' || c == '\r' || c == '\n' || c == '\0'; }

void appendEscaped(std::string& out, std::string_view bytes) {
    // Most values hold none of the five special bytes and are appended unchanged, without the
    // loop.
    if (std::none_of(bytes.begin(), bytes.end(), special)) {
        out.append(bytes);
        return;
    }
    for (char c : bytes) {
        switch (c) {
        // For example, a;b is written as a\;b, so the ";" stays inside the value and does not end
        // a column.
        case ';': out += "\\;"; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
}

// Bytes below 0x80 are the same in UTF-8 and cp1252, so such values skip the conversion.
bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void appendLoadValue(std::string& out, std::string_view utf8) {
    if (isAscii(utf8)) appendEscaped(out, utf8);
    else appendEscaped(out, platform::utf8ToCp1252(utf8));
    out += ';';
}

std::vector<std::string> parseLoadLine(std::string_view line) {
    // Only one trailing CR is dropped, so a line given with its CR LF end still splits cleanly.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> values;
    std::string cur;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A backslash that is the last byte of the line has nothing to escape; it is kept as an
        // ordinary byte of the unterminated value, which is then dropped.
        if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            switch (e) {
            case 'r': cur += '\r'; break;
            case 'n': cur += '\n'; break;
            case '0': cur += '\0'; break;
            default: cur += e;
            }
        } else if (c == ';') {
            // A value is converted only once its closing ";" is found. For example, a\;b;c; gives
            // "a;b" and "c", and x;y gives only "x".
            values.push_back(platform::cp1252ToUtf8(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Anything after the last ";" is the surplus field the load ignores.
    return values;
}

LoadFileWriter::LoadFileWriter(const std::filesystem::path& file) { open(file); }

LoadFileWriter::~LoadFileWriter() {
    if (fd_ >= 0) {
        try {
            close();
        } catch (...) {
            // Callers that care about the outcome call close() themselves.
        }
    }
}

void LoadFileWriter::open(const std::filesystem::path& file) {
    // Reopening first flushes, syncs and closes the previous file, so its buffered lines are not
    // lost.
    if (fd_ >= 0) close();
    file_ = file;
    // O_APPEND makes every write land at the current end of the file, also after truncate has cut
    // it shorter.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // errno is saved before the exception is built, so later calls cannot change it.
        const int err = errno;
        throw std::filesystem::filesystem_error("cannot open load file", file,
                                                std::error_code(err, std::generic_category()));
    }
    buffer_.clear();
    lines_ = 0;
    struct stat st {};
    // An existing file is continued, and position() starts at its current size. If fstat fails,
    // the count starts at 0.
    size_ = ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

void LoadFileWriter::value(std::string_view utf8) { appendLoadValue(buffer_, utf8); }

void LoadFileWriter::value(std::int64_t number) {
    buffer_ += std::to_string(number);
    buffer_ += ';';
}

void LoadFileWriter::endLine() {
    buffer_ += "\r\n";
    ++lines_;
    if (buffer_.size() >= kFlushAt) flush();
}

void LoadFileWriter::line(const std::vector<std::string>& values) {
    for (const auto& v : values) value(v);
    endLine();
}

void LoadFileWriter::flush() {
    if (fd_ < 0) {
        if (buffer_.empty()) return;
        // A closed writer with nothing buffered is no error; buffered bytes with no file to take
        // them are.
        fail("load file not open", EBADF);
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // write may take fewer bytes than asked, so the loop continues from done. A write
        // interrupted by a signal is retried.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write load file", errno);
        }
        done += static_cast<std::size_t>(n);
        // Counted as it lands, so that a later truncate also removes what a failed write left.
        size_ += static_cast<std::uint64_t>(n);
    }
    buffer_.clear();
}

void LoadFileWriter::sync() {
    if (fd_ < 0) return;
    flush();
    // An fsync that reports EINVAL is not treated as a failure.
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("cannot sync load file", errno);
}

void LoadFileWriter::truncate(std::uint64_t position) {
    if (fd_ < 0) {
        // A failed write closed the file; what reached it before the failure must still go.
        if (position >= size_ || file_.empty()) return;
        // The closed branch works by path and compares with size_ alone, since fail has already
        // thrown the buffer away.
        if (::truncate(file_.c_str(), off_t(position)) != 0) fail("cannot truncate load file", errno);
        size_ = position;
        return;
    }
    // Positions count buffered bytes too. With size_ 100 and 20 bytes buffered, truncate(110)
    // first flushes to 120, then cuts the file to 110.
    if (position >= this->position()) return;
    flush();
    if (::ftruncate(fd_, off_t(position)) != 0) fail("cannot truncate load file", errno);
    size_ = position;
}

void LoadFileWriter::close() {
    if (fd_ < 0) return;
    flush();
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("cannot sync load file", errno);
    const int fd = fd_;
    // The descriptor is marked closed before ::close runs, so neither a failed close nor the
    // destructor closes it a second time.
    fd_ = -1;
    if (::close(fd) != 0)
        throw std::filesystem::filesystem_error("cannot close load file", file_,
                                                std::error_code(errno, std::generic_category()));
}

void LoadFileWriter::fail(const char* what, int err) {
    // The buffer is cleared as well, so a later flush or close does not write it again after the
    // error.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    throw std::filesystem::filesystem_error(what, file_, std::error_code(err, std::generic_category()));
}

}  // namespace palvorin::import
