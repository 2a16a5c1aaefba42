// The quick filters' value panel.
#include "gui/mainwindow/value_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace palvorin::gui {

ValuePanel::ValuePanel(const QString& prompt, QWidget* parent) : QDialog(parent) {
    setObjectName("WertPanel");
    setWindowTitle(QStringLiteral("Filter"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    // An empty prompt falls back to the default question.
    label_ = new QLabel(prompt.isEmpty() ? QStringLiteral("Bitte Wert eingeben :") : prompt, this);
    label_->setObjectName("WertLabel");
    field_ = new QLineEdit(this);
    field_->setObjectName("WertEdit");
    col->addWidget(label_);
    col->addWidget(field_);
    // Enter in the field accepts the dialog; the panel has no buttons.
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->setFocus();
}

// The text counts only if the dialog was accepted; Escape rejects it, so the answer is then empty.
QString ValuePanel::answer() const { return result() == QDialog::Accepted ? field_->text() : QString(); }

}  // namespace palvorin::gui
