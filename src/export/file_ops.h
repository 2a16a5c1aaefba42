#pragma once
// The file operations of the export, behind an interface the tests replace
// (a full disk, a folder that cannot be written). Files are written as raw
// Windows-1252 bytes, each line ended by CR LF, synced before they count.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace palvorin::exporting {

// A file operation that failed: which file, what was done, and the error
// number in the operator messages' style (platform/ioerror.h).
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path file, std::string operation, int ioResult);
    const std::filesystem::path& file() const { return file_; }
    const std::string& operation() const { return operation_; }
    int ioResult() const { return ioResult_; }

private:
    std::filesystem::path file_;
    std::string operation_;  // "Rewrite", "Write", "Close", "Rename"
    int ioResult_;
};

class OutFile {
public:
    virtual ~OutFile() = default;
    // Raw bytes as they are.
    virtual void write(std::string_view bytes) = 0;
    // Raw bytes of one line; the line end CR LF is added.
    void line(std::string_view bytes) {
        write(bytes);
        write("\r\n");
    }
    // Writes what is buffered, syncs and closes. Throws FileError.
    virtual void close() = 0;
};

class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates (replaces) a file for writing. Throws FileError ("Rewrite").
    virtual std::unique_ptr<OutFile> create(const std::filesystem::path& file);
    // Atomic rename within one file system. Throws FileError ("Rename").
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual bool exists(const std::filesystem::path& file);
    // False when the file was there and could not be removed.
    virtual bool remove(const std::filesystem::path& file);
    // Makes the names of a folder's entries durable (after renames).
    virtual void syncFolder(const std::filesystem::path& dir);
    // The whole file as raw bytes; throws FileError ("Read").
    virtual std::string read(const std::filesystem::path& file);
};

// The operations of the real file system.
FileOps& realFiles();

}  // namespace palvorin::exporting
