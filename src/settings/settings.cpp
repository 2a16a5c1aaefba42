// The settings window's pages and their opening and closing.
#include "settings/settings.h"

namespace palvorin::settings {

namespace {

// Each row holds a page's window caption with its trailing blank, the name of the main-menu
// handler that opens the page, and the table named in the open-failure message.
struct PageInfo {
    Page page;
    std::string_view caption;
    std::string_view handler;
    std::string_view table;
};

constexpr PageInfo kPages[] = {
    {Page::Directories, "Einstellungen - Verzeichnisse ", "VerzeichnisClickMain", "verzeichnisse"},
    {Page::Processing, "Einstellungen - Parameter Verarbeitung ", "OptionenClickMain", "paramverarb"},
    {Page::Capture, "Einstellungen - Parameter Erfassung ", "ParameterErfassung1Click", "paramerfass"},
    {Page::Users, "Einstellungen - Benutzerverwaltung ", "UserClickMain", "user_db"},
    {Page::FilterRules, "Einstellungen - Filterregeln ", "FilterRegeln1Click", "filter"},
};

// A linear search through kPages; a page with no row falls back to the first row.
const PageInfo& info(Page p) {
    for (const auto& i : kPages)
        if (i.page == p) return i;
    return kPages[0];
}

}  // namespace

std::string captionOf(Page page) { return std::string(info(page).caption); }

// The captions must match exactly, so the caption without its trailing blank gives nullopt.
std::optional<Page> pageOfCaption(std::string_view caption) {
    for (const auto& i : kPages)
        if (i.caption == caption) return i.page;
    return std::nullopt;
}

std::optional<Page> pageOfHandler(std::string_view handler) {
    for (const auto& i : kPages)
        if (i.handler == handler) return i.page;
    return std::nullopt;
}

Settings::Settings(foundation::Context& ctx)
    : directories(ctx), processing(ctx), examinationKinds(ctx), capture(ctx), users(ctx), filterRules(ctx), ctx_(ctx) {}

bool Settings::openPage(Page page) {
    // Leaving a page (or opening it again) with its edits pending stores them.
    if (current_) {
        // The pending edits of the page being left are stored before the next page opens, and this
        // also happens when the same page is opened again.
        if (*current_ == Page::Processing) processing.close();
        if (*current_ == Page::Capture) capture.close();
    }
    try {
        switch (page) {
        case Page::Directories: directories.open(); break;
        case Page::Processing: processing.open(); break;
        case Page::Capture: capture.open(); break;
        case Page::Users:
            // When users.open() refuses, current_ keeps the previous page, but that page's close
            // above has already run.
            if (!users.open()) return false;
            break;
        case Page::FilterRules: filterRules.open(); break;
        }
    } catch (const db::DbError&) {
        // A database error from any page's open becomes an error message that names the table of
        // the requested page, and current_ stays as it was.
        ctx_.op.message("Tabelle " + std::string(info(page).table) + " konnte nicht geöffet werden",
                        foundation::MessageKind::Error);
        return false;
    }
    // The current page is set only after its open has succeeded.
    current_ = page;
    return true;
}

bool Settings::saveCapture() {
    if (!capture.save()) return false;
    // The flags are taken only after a successful save; after a failed save the previous string is
    // kept.
    captureFlags_ = capture.value("Checker");
    return true;
}

void Settings::close() {
    // Both parameter pages are closed whichever page is current, and clearing current_ keeps the
    // next openPage from closing them again.
    capture.close();
    processing.close();
    current_.reset();
}

}  // namespace palvorin::settings
