/*
 * Maps OS error codes to the numbers the operator messages show; ioResult first normalizes the
 * code, then tells a missing file from a missing directory.
 */
#include "platform/ioerror.h"

#include <cerrno>

namespace palvorin::platform {

int ioResultOfErrno(int err) {
    switch (err) {
    case 0: return ioresult::Ok;
    case ENOENT: return ioresult::FileNotFound;
    case ENOTDIR: return ioresult::PathNotFound;
    case EMFILE:
    case ENFILE: return ioresult::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ioresult::AccessDenied;
    case EBADF: return ioresult::FileNotOpen;
    default: return ioresult::OtherBase + err;
    }
}

int ioResult(const std::error_code& ec, const std::filesystem::path& file) {
    if (!ec) return ioresult::Ok;
    const std::error_condition cond = ec.default_error_condition();
    // default_error_condition turns a system_category code into a generic errno value where it
    // can; otherwise the raw value is used.
    const int err = cond.category() == std::generic_category() ? cond.value() : ec.value();
    if (err == ENOENT) {
        std::error_code ignored;
        const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        // For "/srv/x/a.ini" with no directory "/srv/x" the result is 3; a bare file name checks
        // ".".
        return std::filesystem::is_directory(dir, ignored) ? ioresult::FileNotFound
                                                           : ioresult::PathNotFound;
    }
    return ioResultOfErrno(err);
}

}  // namespace palvorin::platform
