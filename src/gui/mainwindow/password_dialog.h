/*
 * Declares the modal login dialog; user() and password() return the current text of its two
 * fields.
 */
#pragma once
// The login dialog.
#include <QDialog>
#include <QLineEdit>

namespace palvorin::gui {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    QString user() const { return Username->text(); }
    QString password() const { return Password->text(); }

protected:
    // Clears the password and refocuses the user field on every show.
    void showEvent(QShowEvent* e) override;  // FormShow

private:
    QLineEdit* Username;
    QLineEdit* Password;
};

}  // namespace palvorin::gui
