// The export lock: a named server lock per database.
#include "export/export_lock.h"

#include "db/literal.h"

namespace palvorin::exporting {

namespace {
constexpr const char* kName = "concat(\"palvorin_export.\", database())";
}

bool ExportLock::acquire(int waitSeconds) {
    if (held_) return true;
    held_ = db_.scalar(std::string("select get_lock(") + kName + ", " + db::n(waitSeconds < 0 ? 0 : waitSeconds) +
                       ")") == "1";
    return held_;
}

void ExportLock::release() {
    if (!held_) return;
    held_ = false;
    try {
        db_.scalar(std::string("select release_lock(") + kName + ")");
    } catch (...) {
        // A lost connection has released it on the server.
    }
}

}  // namespace palvorin::exporting
