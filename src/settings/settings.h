#pragma once
// The window "Einstellungen" without its widgets: the five pages, the page
// a caption chooses, the opening of a page's table and what closing the
// window posts.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/context.h"
#include "settings/capture_params.h"
#include "settings/directories_page.h"
#include "settings/examination_kinds.h"
#include "settings/filter_rules.h"
#include "settings/processing_params.h"
#include "settings/users.h"

namespace palvorin::settings {

enum class Page { Directories, Processing, Capture, Users, FilterRules };

// "Einstellungen - Verzeichnisse " ... (each with its trailing blank).
std::string captionOf(Page page);
std::optional<Page> pageOfCaption(std::string_view caption);
// The main menu's handler of each page.
std::optional<Page> pageOfHandler(std::string_view handler);

class Settings {
public:
    explicit Settings(foundation::Context& ctx);

    // Opens the page's table; false when it cannot be opened ("Tabelle
    // {name} konnte nicht geöffet werden") or the user lacks the right.
    bool openPage(Page page);
    std::optional<Page> current() const { return current_; }
    // Closing the window: pending edits of the capture and processing
    // parameters are posted; the main window reads the new values.
    void close();
    // The capture flag string of the last save (kept by the main window).
    const std::string& captureFlags() const { return captureFlags_; }
    bool saveCapture();

    DirectoriesPage directories;
    ProcessingParameters processing;
    ExaminationKinds examinationKinds;
    CaptureParameters capture;
    UserAdministration users;
    FilterRules filterRules;

private:
    foundation::Context& ctx_;
    std::optional<Page> current_;
    std::string captureFlags_;
};

}  // namespace palvorin::settings
