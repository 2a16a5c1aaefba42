// The shift panels bound to the core.
#include "gui/review/bottle_shift_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/review/panel_guard.h"

namespace palvorin::gui {

// The panel shows the shift's title and first bottle, plus a three-character field for the new
// number. Focus starts in that field.
BottleShiftPanel::BottleShiftPanel(review::BottleShift& shift, foundation::Operator& op, QWidget* parent)
    : QDialog(parent), s_(shift), op_(op) {
    setObjectName("AufrueckenPanel");
    setWindowTitle(QString::fromStdString(s_.title()));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Flasche Nr"), this));
    auto* first = new QLabel(QString::number(s_.firstBottle()), this);
    first->setObjectName("ErsteFlasche");
    row->addWidget(first);
    row->addWidget(new QLabel(QStringLiteral("wird zu Flasche "), this));
    number_ = new QLineEdit(this);
    number_->setObjectName("NeueNummer");
    number_->setMaxLength(3);
    // The dialog filters the number field's keys so that Enter is checked by the core instead of
    // reaching the field or the dialog.
    number_->installEventFilter(this);
    row->addWidget(number_);
    col->addLayout(row);
    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    cancel_->setToolTip(QStringLiteral("Abbrechen  der Eingabe, aktualisieren der Anzeige"));
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    for (QPushButton* b : {cancel_, apply_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    connect(apply_, &QPushButton::clicked, this, &BottleShiftPanel::applyClicked);
    // "Abbrechen" goes through the reject override, so the core's shift is cancelled the same way
    // as with Escape.
    connect(cancel_, &QPushButton::clicked, this, &BottleShiftPanel::reject);
    number_->setFocus();
}

bool BottleShiftPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == number_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is always swallowed. It moves to "Übernehmen" only when checkNewNumber accepts the
        // text, so Enter alone never applies the shift.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (s_.checkNewNumber(number_->text().toStdString())) apply_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BottleShiftPanel::applyClicked() {
    // The shift is applied under guardedStep with the operator. On success the dialog is accepted;
    // otherwise the panel stays open.
    if (guardedStep(op_, [&] { return s_.apply(number_->text().toStdString()); })) {
        accept();
        return;
    }
    // After a failed apply, the text is selected so that typing replaces the rejected number.
    number_->setFocus();
    number_->selectAll();
}

// Every closing path without accept arrives here: "Abbrechen", Escape and the window's close. The
// core's shift is cancelled before the dialog closes.
void BottleShiftPanel::reject() {
    s_.cancel();
    number_->clear();
    QDialog::reject();
}

}  // namespace palvorin::gui
