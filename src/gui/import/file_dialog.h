#pragma once
// The file-open dialog of the station's commands (the parameter files of
// "Parameter/Optionen einlesen" among them). The core names its filter in
// the classic form "Beschreibung|*.A;*.B|..."; the dialog shows it in Qt's
// form and matches names without regard to case, as the site's files come
// with upper- or lower-case extensions.
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string_view>

class QFileDialog;
class QWidget;

namespace palvorin::gui {

// "Update Dateien (*.UPD)|*.UPD;|..." -> {"Update Dateien (*.UPD)", ...};
// a filter without "|" is taken as Qt's own ("A (*.a);;B (*.b)").
QStringList qtNameFilters(std::string_view classicFilter);

// The dialog, configured but not shown (tests look at it).
QFileDialog* makeFileDialog(QWidget* parent, std::string_view caption, const std::filesystem::path& startDir,
                            std::string_view classicFilter);

// Shows the dialog; nullopt when the operator cancels.
std::optional<std::filesystem::path> chooseFile(QWidget* parent, std::string_view caption,
                                                const std::filesystem::path& startDir, std::string_view classicFilter);

}  // namespace palvorin::gui
