/*
 * Builds the modal login dialog: a user field limited to 32 characters and a masked password field
 * in a form, with OK as the default button that accepts and Abbrechen that rejects. Every time the
 * dialog is shown, showEvent empties the password and puts the focus in the user field with its
 * text selected, so the last user name can simply be typed over while no earlier password stays
 * behind.
 */
#include "gui/mainwindow/password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("PasswordDlg");
    setWindowTitle(QStringLiteral("Paßwort-Abfrage"));
    setModal(true);
    Username = new QLineEdit(this);
    Username->setObjectName("Username");
    Username->setMaxLength(32);
    Password = new QLineEdit(this);
    Password->setObjectName("Password");
    Password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Benutzer eingeben:"), this), Username);
    form->addRow(new QLabel(QStringLiteral("Paßwort eingeben:"), this), Password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    // As the default button, OK is pressed by Enter in either field, which emits accepted and so
    // closes the dialog through accept.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TPasswordDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Password->clear();
    Username->setFocus();
    Username->selectAll();
}

}  // namespace palvorin::gui
