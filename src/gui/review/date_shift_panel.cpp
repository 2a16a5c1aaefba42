// The date shift panel bound to the core.
#include "gui/review/date_shift_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

// The three rows start from the shift's current date, offset and new date. The offset field takes
// at most three characters.
DateShiftPanel::DateShiftPanel(review::DateShift& shift, QWidget* parent) : QDialog(parent), shift_(shift) {
    setObjectName("PruefdatumPanel");
    setWindowTitle(QStringLiteral("Prüfdatum MKG-Seite ändern"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    current_ = new QLabel(QString::fromStdString(shift_.currentDate()), this);
    current_->setObjectName("AktuellesDatum");
    offset_ = new QLineEdit(QString::fromStdString(shift_.offset()), this);
    offset_->setObjectName("Tage");
    offset_->setMaxLength(3);
    newDate_ = new QLabel(QString::fromStdString(shift_.newDate()), this);
    newDate_->setObjectName("NeuesDatum");
    form->addRow(QStringLiteral("Prüfdatum"), current_);
    form->addRow(QStringLiteral("Tage"), offset_);
    form->addRow(QStringLiteral("neues Prüfdatum"), newDate_);
    col->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* take = new QPushButton(QStringLiteral("Übernehme Tage"), this);
    take->setObjectName("UebernehmeTage");
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    for (QPushButton* b : {take, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    // textEdited fires only on user edits. The core gets the raw text, and its normalised offset
    // is written back only if it differs. setText does not emit textEdited, so there is no loop.
    // The new date is then read again.
    connect(offset_, &QLineEdit::textEdited, this, [this](const QString& text) {
        shift_.setOffset(text.toStdString());
        if (offset_->text() != QString::fromStdString(shift_.offset())) offset_->setText(QString::fromStdString(shift_.offset()));
        newDate_->setText(QString::fromStdString(shift_.newDate()));
    });
    connect(take, &QPushButton::clicked, this, &DateShiftPanel::takeClicked);
    // The cancel button tells the core to cancel before the dialog closes.
    connect(cancel, &QPushButton::clicked, this, [this] {
        shift_.cancel();
        reject();
    });
}

// The dialog is accepted first and the core's take runs after that.
void DateShiftPanel::takeClicked() {
    accept();
    shift_.take();
}

}  // namespace palvorin::gui
