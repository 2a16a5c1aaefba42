// The rename panel's widgets bound to the core.
#include "gui/review/rename_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {
// A field that may not change is disabled and blue.
void paint(QLineEdit* e, bool enabled) {
    // Only the disabled look is changed, to white text on blue. An enabled field keeps the normal
    // palette.
    e->setEnabled(enabled);
    QPalette p = e->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0, 0, 255));
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::white);
    e->setPalette(p);
}
}  // namespace

// A modal dialog that works on the core's rename held by reference; the caller owns the rename and
// must keep it alive while the panel is shown.
RenamePanel::RenamePanel(review::BatchRename& rename, QWidget* parent) : QDialog(parent), r_(rename) {
    setObjectName("UmbenennenPanel");
    setWindowTitle(QStringLiteral("Umbenennen eines Batches"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    title_ = new QLabel(QString::fromStdString(r_.title()), this);
    title_->setObjectName("UmbenennenTitel");
    col->addWidget(title_);
    auto* form = new QFormLayout;
    crate_ = new QLineEdit(this);
    crate_->setObjectName("MKGBatch");
    crate_->setMaxLength(20);
    batch_ = new QLineEdit(this);
    batch_->setObjectName("MSCBatch");
    batch_->setMaxLength(20);
    form->addRow(QStringLiteral("MKG-Batch"), crate_);
    form->addRow(QStringLiteral("MSC-Batch"), batch_);
    col->addLayout(form);
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    // With auto-default off, Enter in a field clicks no button. The returnPressed connections
    // below only move focus.
    for (QPushButton* b : {apply_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    // `textEdited` fires only on operator typing, so the `setText` calls below do not feed back
    // into the core. Each keystroke goes to the core, and the fields' enabled states are then
    // repainted.
    connect(crate_, &QLineEdit::textEdited, this, [this](const QString& t) {
        r_.typeCrate(t.toStdString());
        fromCore();
    });
    connect(batch_, &QLineEdit::textEdited, this, [this](const QString& t) {
        r_.typeBatch(t.toStdString());
        fromCore();
    });
    // Enter in either field goes to "Übernehmen".
    for (QLineEdit* e : {crate_, batch_}) connect(e, &QLineEdit::returnPressed, apply_, [this] { apply_->setFocus(); });
    connect(apply_, &QPushButton::clicked, this, &RenamePanel::applyClicked);
    connect(cancel_, &QPushButton::clicked, this, &RenamePanel::cancelClicked);

    // The texts are set before `fromCore`, so the first paint matches the core. Focus goes to the
    // crate field if the core asks, else to the batch field if it may change, else stays where it
    // is.
    crate_->setText(QString::fromStdString(r_.crate()));
    batch_->setText(QString::fromStdString(r_.batch()));
    fromCore();
    if (r_.focusOnCrate())
        crate_->setFocus();
    else if (r_.batchEnabled())
        batch_->setFocus();
}

// Repaints only the enabled state; the core's text is never written back into the fields here.
void RenamePanel::fromCore() {
    paint(crate_, r_.crateEnabled());
    paint(batch_, r_.batchEnabled());
}

void RenamePanel::applyClicked() {
    // The dialog closes when the core reports Closed or its rename is no longer open. Otherwise
    // the panel stays for the next change.
    if (r_.apply() == review::PanelResult::Closed || !r_.isOpen()) {
        accept();
        return;
    }
    // Shown again: the batch field when it may change, else the crate field.
    if (r_.batchEnabled())
        batch_->setFocus();
    else
        crate_->setFocus();
}

void RenamePanel::cancelClicked() {
    r_.cancel();
    // Calls the base class directly, because the override below would loop back into
    // `cancelClicked`.
    QDialog::reject();
}

// Escape and the close button go through the core's cancel as well.
void RenamePanel::reject() { cancelClicked(); }

}  // namespace palvorin::gui
