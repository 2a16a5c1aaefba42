// Right checks of the settings pages and the registrations.
#include "settings/guard.h"

#include "db/literal.h"

namespace palvorin::settings {

// Writers pass silently; a reader gets the warning and false.
bool mayChange(foundation::Context& ctx) {
    if (ctx.canWrite()) return true;
    ctx.op.message(kNotAllowed, foundation::MessageKind::Warning);
    return false;
}

bool hasUserMaintenance(foundation::Context& ctx) {
    // Only exactly "J" counts; a missing user row or any other value gives false.
    return ctx.db.scalar("select Zugang_benutzer from user_db where Usernr=" + db::n(ctx.userNr)) == "J";
}

bool mayAdministerUsers(foundation::Context& ctx) {
    // The user row is never read for a reader, and either refusal gives one message.
    if (ctx.canWrite() && hasUserMaintenance(ctx)) return true;
    ctx.op.message(kNotAllowed, foundation::MessageKind::Warning);
    return false;
}

}  // namespace palvorin::settings
