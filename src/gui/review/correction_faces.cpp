// The corrections of "Batch" inside the window.
#include "gui/review/correction_faces.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QShortcut>
#include <QTableView>

#include "gui/mainwindow/hauptform.h"
#include "gui/review/additional_results_panel.h"
#include "gui/review/analysis_panels.h"
#include "gui/review/batch_page.h"
#include "gui/review/bottle_shift_panel.h"
#include "gui/review/panel_guard.h"
#include "gui/review/sample_change_panel.h"
#include "gui/review/sample_view.h"
#include "review/analysis_entry.h"
#include "review/list_commands.h"
#include "review/sample_change.h"

namespace palvorin::gui {

using foundation::Page;

namespace {

// The buttons below the grid carry function keys; so do the speed buttons
// of the panels that have no button there.
struct Key {
    const char* handler;
    QKeyCombination key;
};
// Each handler name must match a name registered through bind and a control's handler in
// BatchPage, including the "Batch:" prefix and any trailing space. The bottom buttons use F2 to
// F10 without F8; three speed buttons use Shift+F6, Shift+F9 and F12.
const Key kKeys[] = {
    {"Batch:Ändern Flasche ", QKeyCombination(Qt::Key_F2)},
    {"Batch:Löschen MKG", QKeyCombination(Qt::Key_F3)},
    {"Batch:Speichern", QKeyCombination(Qt::Key_F4)},
    {"Batch:Bestätigen", QKeyCombination(Qt::Key_F5)},
    {"Batch:Einfügen MSC", QKeyCombination(Qt::Key_F6)},
    {"Batch:Löschen MSC", QKeyCombination(Qt::Key_F7)},
    {"Batch:Aufrücken MSC", QKeyCombination(Qt::Key_F9)},
    {"Batch:Wert leeren", QKeyCombination(Qt::Key_F10)},
    {"MSC-Flasche ändern", QKeyCombination(Qt::ShiftModifier, Qt::Key_F6)},
    {"MKG-Flaschen aufrücken", QKeyCombination(Qt::ShiftModifier, Qt::Key_F9)},
    {"Zusatzfeld(er) anzeigen je Flasche", QKeyCombination(Qt::Key_F12)},
};

}  // namespace

// The constructor creates the hidden additional-results panel, registers the handler names,
// installs the function keys, and links the view selector, the grid's current row and page changes
// to the additional results.
CorrectionFaces::CorrectionFaces(THauptForm& window, review::Review& review, SampleView& view,
                                 std::function<foundation::Context*()> context)
    : QObject(&window), window_(window), review_(review), view_(view), context_(std::move(context)), results_(review) {
    additional_ = new AdditionalResultsPanel(results_, &window_);
    additional_->hide();

    // Listing several handler names runs the same action from the speed button and from the bottom
    // button.
    bind({"Probedaten ändern", "Batch:Ändern Flasche "}, [this] { changeSample(); });
    bind({"MSC-Flasche einfügen", "Batch:Einfügen MSC"}, [this] { newBottle(); });
    bind({"MSC-Flasche ändern"}, [this] { changeAnalysis(); });
    bind({"MKG-Flaschen aufrücken"}, [this] { shift(review::ShiftSide::Sample); });
    bind({"MSC-Flaschen aufrücken", "Batch:Aufrücken MSC"}, [this] { shift(review::ShiftSide::Analysis); });
    bind({"Zusatzfeld(er) anzeigen je Flasche"}, [this] { showAdditionalResults(); });
    // The wrapper asks for a context at each run and does nothing when none exists. It builds a
    // fresh ListCommands for that single command.
    auto list = [this](auto fn) {
        return [this, fn] {
            if (foundation::Context* ctx = context_()) {
                review::ListCommands commands(*ctx, review_);
                fn(commands);
            }
        };
    };
    bind({"Flasche löschen", "Batch:Löschen MKG"}, list([this](review::ListCommands& c) { c.deleteBottles(onBatchTab()); }));
    bind({"Zeile löschen", "Batch:Löschen MSC"}, list([this](review::ListCommands& c) { c.deleteLines(onBatchTab()); }));
    bind({"MSC-Flaschen leeren", "Batch:Wert leeren"}, list([this](review::ListCommands& c) { c.emptyAnalyses(onBatchTab()); }));
    bind({"Leerflaschen erzeugen"}, list([this](review::ListCommands& c) { c.createEmptyBottles(currentLine()); }));
    bind({"Grenzwerte bestätigen", "Batch:Bestätigen"}, list([this](review::ListCommands& c) {
             // When confirmLimits returns false, focus goes to the grid.
             if (!c.confirmLimits(currentLine(), onBatchTab())) view_.grid()->setFocus();
         }));
    // "Speichern": the corrections are written as on leaving the tab.
    bind({"Batch:Speichern"}, [this] { window_.setActivePage(Page::Betriebe); });

    // The keys belong to the tab, not to its buttons: a speed button behind
    // the tool bar's extension arrow is hidden, yet its key still works.
    for (const Key& k : kKeys) {
        const QString handler = QString::fromUtf8(k.handler);
        // The shortcut belongs to the batch page with WidgetWithChildrenShortcut, so it fires only
        // while focus is inside that tab. It runs the handler by name through the window, not by
        // clicking a button.
        auto* shortcut = new QShortcut(QKeySequence(k.key), window_.batchPage(), [this, handler] { window_.runCommand(handler); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The tooltip drops the "Batch:" prefix, trims the name and appends the key. For example,
        // "Batch:Ändern Flasche " with F2 gives "Ändern Flasche (F2)". This replaces any tooltip
        // the button had.
        for (QAbstractButton* b : window_.buttonsFor(handler))
            b->setToolTip(QString(handler).remove(QStringLiteral("Batch:")).trimmed() + " (" +
                          QKeySequence(k.key).toString(QKeySequence::NativeText) + ")");
    }

    // Every change of the view selector reads the additional results again.
    connect(window_.batchPage()->viewSelector(), &QComboBox::activated, this, [this] {
        if (foundation::Context* ctx = context_()) {
            guardedStep(window_.op(), [&] { results_.run(*ctx); });
            additional_->setVisible(results_.visible());
            followLine();
        }
    });
    connect(view_.grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { followLine(); });
    // Showing "Batch" for a farm hides them.
    auto previous = window_.pageChanged;
    window_.pageChanged = [this, previous](Page to) {
        if (previous) previous(to);
        // Switching to the Batch page hides both the core's additional results and their panel.
        if (to == Page::Batch) {
            results_.hide();
            additional_->hide();
        }
    };
}

void CorrectionFaces::bind(std::initializer_list<const char*> handlers, std::function<void()> fn) {
    for (const char* h : handlers) window_.setHandler(QString::fromUtf8(h), fn);
}

bool CorrectionFaces::onBatchTab() const { return window_.activePage() == Page::Batch; }

// A row of -1 or beyond the last displayed line gives no line. Otherwise the result is that row's
// "Zaehler" value as an integer.
std::optional<std::int64_t> CorrectionFaces::currentLine() const {
    const int row = view_.currentRow();
    const db::ResultSet& lines = review_.display().lines();
    if (row < 0 || std::size_t(row) >= lines.rowCount()) return std::nullopt;
    return lines.at(std::size_t(row), "Zaehler").toInt();
}

// Nothing happens while the panel is hidden. Without a valid current row, the panel gets an empty
// db::Value instead of a "lfdnr_msc".
void CorrectionFaces::followLine() {
    if (!additional_->isVisible()) return;
    const int row = view_.currentRow();
    const db::ResultSet& lines = review_.display().lines();
    additional_->showFor(row >= 0 && std::size_t(row) < lines.rowCount() ? lines.at(std::size_t(row), "lfdnr_msc") : db::Value());
}

void CorrectionFaces::changeSample() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::SampleChange change(*ctx, review_);
    // When open refuses the change, no panel is shown.
    if (!change.open(currentLine(), onBatchTab())) return;
    SampleChangePanel panel(change, window_.op(), &window_);
    // A set hook replaces the modal exec, letting callers drive the panel themselves.
    if (showSampleChangePanel)
        showSampleChangePanel(panel);
    else
        panel.exec();
    // A change still open after the panel closed is cancelled, so nothing stays pending in the
    // core.
    if (change.isOpen()) change.cancel();
}

void CorrectionFaces::newBottle() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::NewBottleEntry entry(*ctx, review_);
    // Focus returns to the view selector both when the entry cannot open and after the panel
    // closes.
    if (!entry.open(onBatchTab())) {
        window_.batchPage()->viewSelector()->setFocus();
        return;
    }
    NewBottlePanel panel(entry, window_.op(), &window_);
    if (showNewBottlePanel)
        showNewBottlePanel(panel);
    else
        panel.exec();
    window_.batchPage()->viewSelector()->setFocus();
}

void CorrectionFaces::changeAnalysis() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::AnalysisChange change(*ctx, review_);
    if (!change.open(currentLine(), onBatchTab())) return;
    AnalysisChangePanel panel(change, window_.op(), &window_);
    if (showAnalysisChangePanel)
        showAnalysisChangePanel(panel);
    else
        panel.exec();
}

void CorrectionFaces::shift(review::ShiftSide side) {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    review::BottleShift shift(*ctx, review_);
    // When the shift cannot open, focus goes to the place the shift names: the view selector, the
    // grid, or neither.
    if (!shift.open(side, currentLine(), onBatchTab())) {
        if (shift.focus() == review::ShiftFocus::ViewSelector) window_.batchPage()->viewSelector()->setFocus();
        if (shift.focus() == review::ShiftFocus::Grid) view_.grid()->setFocus();
        return;
    }
    BottleShiftPanel panel(shift, window_.op(), &window_);
    if (showShiftPanel)
        showShiftPanel(panel);
    else
        panel.exec();
    // A dialog that was never accepted reports Rejected, which also covers a hook that returns
    // without deciding.
    if (panel.result() == QDialog::Rejected) {
        // "Abbrechen" empties the selection boxes of the tab.
        BatchPage* page = window_.batchPage();
        for (QComboBox* box : {page->crateBox(), page->farmBox()}) {
            // Signals are blocked so that emptying the boxes triggers no selection handlers.
            const QSignalBlocker block(box);
            box->clear();
        }
        page->farmLabel()->clear();
    }
}

void CorrectionFaces::showAdditionalResults() {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    // Unlike the selector path, this run is not wrapped in guardedStep.
    results_.run(*ctx);
    additional_->setVisible(results_.visible());
    followLine();
}

}  // namespace palvorin::gui
