/*
 * Implements the core's operator with Qt: messages and questions become message boxes with German
 * button texts, progress and status texts go to the main window's status bar, and busy switches
 * the application's override cursor. Every text from the core first passes through displayText,
 * which decodes UTF-8 and turns carriage returns into newlines. Boxes are parented to the active
 * modal widget when there is one, else to the main window. The window is held by a QPointer, so
 * once that window is destroyed it reads null and the status calls do nothing.
 */
#include "gui/mainwindow/qt_operator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "gui/import/file_dialog.h"
#include "gui/mainwindow/hauptform.h"

namespace palvorin::gui {

QString QtOperator::displayText(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The pair is replaced before a lone carriage return, so "a\r\nb" becomes "a\nb" and not
    // "a\n\nb".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QWidget* QtOperator::parent() const {
    // Preferring the active modal widget keeps a box above an open modal dialog rather than behind
    // it.
    if (QWidget* active = QApplication::activeModalWidget()) return active;
    return window_.data();
}

void QtOperator::message(std::string_view text, foundation::MessageKind kind) {
    const QString t = displayText(text);
    const QString caption = QStringLiteral("Laborverarbeitung");
    switch (kind) {
    case foundation::MessageKind::Info: QMessageBox::information(parent(), caption, t); break;
    case foundation::MessageKind::Warning: QMessageBox::warning(parent(), caption, t); break;
    case foundation::MessageKind::Error: QMessageBox::critical(parent(), caption, t); break;
    }
}

bool QtOperator::askYesNo(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    return box.exec() == QMessageBox::Yes;
}

foundation::Answer QtOperator::askYesNoCancel(std::string_view text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), displayText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    switch (box.exec()) {
    case QMessageBox::Yes: return foundation::Answer::Yes;
    case QMessageBox::No: return foundation::Answer::No;
    // Any result other than Yes or No, including Cancel and Escape, counts as Cancel.
    default: return foundation::Answer::Cancel;
    }
}

void QtOperator::progress(int position, int max, std::string_view text) {
    if (window_) window_->showProgress(position, max, displayText(text));
    // User input is excluded, so the status bar repaints during long work while clicks and keys
    // wait until later.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtOperator::progressText(std::string_view text) {
    if (window_) window_->setStatusPanel(3, displayText(text));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtOperator::busy(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

std::optional<std::filesystem::path> QtOperator::chooseFile(std::string_view caption,
                                                            const std::filesystem::path& startDir,
                                                            std::string_view filter) {
    return gui::chooseFile(parent(), caption, startDir, filter);
}

void QtOperator::statusPanel(int index, std::string_view text) {
    if (window_) window_->setStatusPanel(index, displayText(text));
}

}  // namespace palvorin::gui
