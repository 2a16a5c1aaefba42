// The printing commands in the window.
#include "gui/export/print_faces.h"

#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "db/error.h"
#include "gui/export/print_dialogs.h"
#include "gui/export/print_panel_view.h"
#include "gui/export/report_painter.h"
#include "gui/mainwindow/hauptform.h"
#include "processing/rebuild.h"
#include "review/overview_line.h"
#include "review/review.h"

namespace palvorin::gui {

using exporting::ListKind;

// When output or printers is null, a Qt-backed one is created and owned here, and the panel core
// is built on whichever pair results. ownOutput_ and ownPrinters_ are declared before panel_, so
// they are destroyed after it.
PrintFaces::PrintFaces(THauptForm& window, processing::Rebuild& rebuild, review::Review& review,
                       std::function<foundation::Context*()> context, exporting::ReportOutput* output,
                       exporting::PrinterList* printers)
    : QObject(&window), window_(window), rebuild_(rebuild), review_(review), context_(std::move(context)) {
    if (!output) {
        ownOutput_ = std::make_unique<QtReportOutput>(&window);
        output = ownOutput_.get();
    }
    if (!printers) {
        ownPrinters_ = std::make_unique<QtPrinterList>();
        printers = ownPrinters_.get();
    }
    panel_ = std::make_unique<exporting::PrintPanel>(*output, *printers, *this);
    const QString point = QLocale().decimalPoint();
    // The decimal separator is the first character of the current locale's decimal point, taken as
    // Latin-1, with ',' when the locale gives none; a locale whose point is "." yields '.'.
    panel_->session().decimal = point.isEmpty() ? ',' : point.at(0).toLatin1();

    QWidget* area = window_.tabArea();
    view_ = new PrintPanelView(area);
    view_->hide();
    chooser_ = new FormatChooser(area);
    chooser_->hide();
    // The panel and the chooser start as hidden children of the tab area, and the event filter on
    // that area re-runs place() on each resize so they follow its size.
    area->installEventFilter(this);

    connect(chooser_->closeButton(), &QPushButton::clicked, this, [this] { panel_->closeChooser(); });
    // These captions must match the texts FormatChooser creates, since button() finds a button by
    // its text.
    const std::pair<const char*, ListKind> lists[] = {
        {"Betrieb", ListKind::Farm}, {"Ansicht", ListKind::View}, {"Fehler", ListKind::Errors}, {"Passer", ListKind::Crates}};
    // kind = kind copies the structured binding into the lambda, because a structured binding
    // cannot be captured by name before C++20.
    for (const auto& [caption, kind] : lists)
        connect(chooser_->button(QString::fromUtf8(caption)), &QPushButton::clicked, this,
                [this, kind = kind] { run([&](foundation::Context& ctx) { panel_->openList(ctx, kind, overviewSelection()); }); });
    connect(chooser_->button(QStringLiteral("Batch / alle Tiere")), &QPushButton::clicked, this,
            [this] { run([&](foundation::Context& ctx) { panel_->openExportPrint(ctx); }); });
    connect(chooser_->button(QStringLiteral("Import-Fehler")), &QPushButton::clicked, this,
            [this] { run([&](foundation::Context& ctx) { panel_->openImportErrors(ctx); }); });

    // Each panel button goes through run(), so it needs a context and is followed by
    // panelChanged().
    connect(view_->startButton(), &QPushButton::clicked, this, [this] { run([&](auto& ctx) { panel_->start(ctx); }); });
    connect(view_->cancelButton(), &QPushButton::clicked, this, [this] { run([&](auto& ctx) { panel_->cancel(ctx); }); });
    connect(view_->csvButton(), &QPushButton::clicked, this, [this] { run([&](auto& ctx) { panel_->csv(ctx); }); });
    connect(view_->faxButton(), &QPushButton::clicked, this, [this] { run([&](auto& ctx) { panel_->fax(ctx); }); });
    connect(view_->faxPrinterButton(), &QToolButton::clicked, this,
            [this] { run([&](auto& ctx) { panel_->chooseFaxPrinter(ctx); }); });
    // textEdited fires only on the user's edits and not on setText, so showState() writing the
    // panel's comment back does not loop into setComment().
    connect(view_->comment(), &QLineEdit::textEdited, this,
            [this](const QString& text) { panel_->setComment(text.toStdString()); });

    window_.setHandler("DrkBtnClick", [this] {
        run([&](foundation::Context& ctx) { panel_->printCommand(ctx, rebuild_.overview().visible()); });
    });
    for (const char* handler : {"Drucken", "Batch:Drucken"})
        window_.setHandler(QString::fromUtf8(handler), [this] { batchPrint(); });
    // After an import with open import errors their list opens, once the
    // rebuild that found them is done.
    rebuild_.onImportErrors = [this] {
        // With this as the context object, the deferred call is dropped if PrintFaces is destroyed
        // before the event loop reaches it.
        QTimer::singleShot(0, this, [this] { run([&](foundation::Context& ctx) { panel_->openImportErrors(ctx); }); });
    };
    place();
    panelChanged();
}

// The callback captures this, so it is cleared before this object goes away.
PrintFaces::~PrintFaces() { rebuild_.onImportErrors = nullptr; }

FormatChooser* PrintFaces::chooser() const { return chooser_; }
PrintPanelView* PrintFaces::view() const { return view_; }

// When the context provider returns null, nothing runs and no refresh follows. DbError and other
// std::exception types become an error message in the window, and any other exception leaves the
// function. panelChanged() follows both success and a caught error, so the widgets show whatever
// state the panel was left in.
void PrintFaces::run(const std::function<void(foundation::Context&)>& fn) {
    foundation::Context* ctx = context_();
    if (!ctx) return;
    try {
        fn(*ctx);
    } catch (const db::DbError& e) {
        window_.op().message(e.what(), foundation::MessageKind::Error);
    } catch (const std::exception& e) {
        window_.op().message(e.what(), foundation::MessageKind::Error);
    }
    panelChanged();
}

exporting::OverviewSelection PrintFaces::overviewSelection() const {
    exporting::OverviewSelection sel;
    const processing::Overview& overview = rebuild_.overview();
    sel.gridVisible = overview.visible();
    // farm stays empty unless a line of the overview is selected; order and filter come from the
    // overview's orderPiece() and filterClause().
    if (const auto line = review::selectedLine(overview)) sel.farm = {{line->betrieb, line->ae, line->kurzname}};
    sel.order = overview.orderPiece();
    sel.filter = overview.filterClause();
    return sel;
}

void PrintFaces::batchPrint() {
    run([&](foundation::Context& ctx) {
        exporting::SampleReportHead head;
        if (const auto line = review::selectedLine(rebuild_.overview())) {
            head.betrieb = line->betrieb;
            head.kurzname = line->kurzname;
        }
        panel_->batchPrint(ctx, review_.display().lines(), head);
    });
}

void PrintFaces::place() {
    QWidget* area = window_.tabArea();
    if (view_) view_->setGeometry(area->rect());
    if (chooser_) {
        chooser_->adjustSize();
        const QSize s = chooser_->size();
        // Centred horizontally and a third of the way down, clamped at the top: an area of 900×600
        // with a 240×300 chooser gives (330, 100); with an area 200 high, (200−300)/3 = −33
        // becomes 0.
        chooser_->move((area->width() - s.width()) / 2, std::max(0, (area->height() - s.height()) / 3));
    }
}

bool PrintFaces::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.tabArea() && event->type() == QEvent::Resize) place();
    return QObject::eventFilter(watched, event);
}

void PrintFaces::panelChanged() {
    // view_ and chooser_ are QPointers, so they are null once Qt has deleted the widgets, and then
    // there is nothing to update.
    if (!view_ || !chooser_) return;
    const exporting::PanelState& s = panel_->state();
    // Visibility and the last shown kind are read before showState() changes them, because they
    // decide where focus goes below; the kind is kept in the view's "kind" property.
    const bool wasChooser = chooser_->isVisible(), wasPanel = view_->isVisible();
    const ListKind before = ListKind(view_->property("kind").toInt());
    view_->showState(s);
    view_->setProperty("kind", int(s.kind));
    if (s.visible) view_->raise();
    chooser_->setListsEnabled(s.chooserListsEnabled);
    chooser_->setVisible(s.chooserVisible);
    if (s.chooserVisible) {
        chooser_->raise();
        // Focus moves only when the chooser appears: to "Betrieb" if the lists are enabled, else
        // to "Batch / alle Tiere".
        if (!wasChooser)
            (s.chooserListsEnabled ? chooser_->button(QStringLiteral("Betrieb"))
                                   : chooser_->button(QStringLiteral("Batch / alle Tiere")))
                ->setFocus();
    }
    // A list just opened: the comment line takes the input.
    if (s.visible && (!wasPanel || before != s.kind) && !s.chooserVisible) view_->comment()->setFocus();
}

std::optional<std::size_t> PrintFaces::chooseExport(const std::vector<exporting::ExportKey>& exports) {
    // The dialog lives on the stack for this call. Without the showExportChoice hook it runs
    // modally, and chosen() stays empty unless a choice was made in it.
    ExportChoiceDialog dialog(exports, &window_);
    if (showExportChoice)
        showExportChoice(dialog);
    else
        dialog.exec();
    return dialog.chosen();
}

std::optional<std::size_t> PrintFaces::choosePrinter(const std::vector<std::string>& names) {
    PrinterChoiceDialog dialog(names, &window_);
    if (showPrinterChoice)
        showPrinterChoice(dialog);
    else
        dialog.exec();
    return dialog.chosen();
}

void PrintFaces::focusStart() {
    if (view_) view_->startButton()->setFocus();
}

}  // namespace palvorin::gui
