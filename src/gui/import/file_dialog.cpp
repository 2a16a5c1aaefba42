// The file-open dialog with classic filters matched without regard to case.
#include "gui/import/file_dialog.h"

#include <QFileDialog>
#include <memory>

namespace palvorin::gui {

namespace {

// Uses the view's size, so the text needs no terminating NUL.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// Example: "Update Dateien (*.UPD)|*.UPD;|Alle (*.*)|*.*" splits into four parts, read as the
// pairs 0–1 and 2–3. The first gives the label "Update Dateien" and the patterns {"*.UPD"}, the
// empty piece after ';' dropped, so "Update Dateien (*.UPD)". A trailing label without patterns is
// dropped, as i + 1 must be in range.
QStringList qtNameFilters(std::string_view classicFilter) {
    // A filter already in Qt's form passes as it is.
    if (classicFilter.find('|') == std::string_view::npos)
        return classicFilter.empty() ? QStringList{} : text(classicFilter).split(QStringLiteral(";;"));
    const QStringList parts = text(classicFilter).split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        // The pattern list in the label is written anew in Qt's form.
        if (label.endsWith(QLatin1Char(')'))) {
            const qsizetype open = label.lastIndexOf(QLatin1Char('('));
            if (open >= 0) label = label.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
            if (!p.trimmed().isEmpty()) patterns << p.trimmed();
        // A label without patterns matches every name.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QFileDialog* makeFileDialog(QWidget* parent, std::string_view caption, const std::filesystem::path& startDir,
                            std::string_view classicFilter) {
    auto* dialog = new QFileDialog(parent, text(caption), QString::fromStdString(startDir.string()));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog: the platform's may match patterns by case.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = qtNameFilters(classicFilter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // Clearing CaseSensitive lets "*.UPD" also match "daten.upd".
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    return dialog;
}

std::optional<std::filesystem::path> chooseFile(QWidget* parent, std::string_view caption,
                                                const std::filesystem::path& startDir, std::string_view classicFilter) {
    // unique_ptr deletes the dialog after exec, even when it has a parent.
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(parent, caption, startDir, classicFilter));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    // ExistingFile mode lets the operator pick one file, so the first selected one is the choice.
    return std::filesystem::path(dialog->selectedFiles().front().toStdString());
}

}  // namespace palvorin::gui
