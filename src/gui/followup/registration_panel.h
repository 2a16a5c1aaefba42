#pragma once
// The panel "Anmelden eines Betriebes zur Nachkontrolle" (and "... zur BHV
// Prüfung"): "Schl-Art", "Betriebs-Nr.", "AE", the short name, the hidden
// list of candidates, "Anmelden" and "Abbrechen". The checks run in the core
// when a field is left or Enter is pressed; the panel keeps the focus rules.
#include <QDialog>

#include "followup/registration.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace palvorin::gui {

class RegistrationPanel : public QDialog {
    Q_OBJECT
public:
    RegistrationPanel(foundation::Context& ctx, followup::Kind kind, QWidget* parent = nullptr);

    // Opening from the menu: preset "Schl-Art", focus "Betriebs-Nr.".
    void open();

    QLineEdit* keyKind() const { return schart_; }
    QLineEdit* number() const { return number_; }
    QLineEdit* ae() const { return ae_; }
    QLabel* nameLabel() const { return name_; }
    QListWidget* candidates() const { return list_; }
    QPushButton* registerButton() const { return register_; }
    QPushButton* cancelButton() const { return cancel_; }

    void checkNumber();
    void checkAe();
    void candidateChosen(int row);
    void registerClicked();
    void cancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { cancelClicked(); }

private:
    void apply(const followup::CheckResult& r);
    void clearAll();
    void focus(QWidget* w);

    foundation::Context& ctx_;
    followup::Kind kind_;
    followup::Registration reg_;
    QLineEdit *schart_, *number_, *ae_;
    QLabel* name_;
    QListWidget* list_;
    QPushButton *register_, *cancel_;
    // The number's check is skipped once after the message about several
    // farms, the AE's once after each AE check (the focus leaving it).
    bool skipNumberOnce_ = false;
    bool skipAeOnce_ = false;
    bool checking_ = false;
};

}  // namespace palvorin::gui
