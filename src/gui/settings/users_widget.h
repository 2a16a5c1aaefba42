#pragma once
// The page "Benutzerverwaltung": the list of users (never their passwords)
// and the fields of the row being made or changed, checked when left.
#include <QWidget>
#include <array>

#include "settings/users.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace palvorin::gui {

class UsersWidget : public QWidget {
    Q_OBJECT
public:
    UsersWidget(settings::UserAdministration& users, QWidget* parent = nullptr);
    void refresh();

    QTableWidget* list() const { return list_; }
    QLineEdit* field(settings::UserField f) const { return fields_[std::size_t(f)]; }
    QLineEdit* password() const { return password_; }
    QLineEdit* repeated() const { return repeated_; }
    QPushButton* newButton() const { return new_; }
    void newClicked();
    void changeClicked();
    void deleteClicked();
    void saveClicked();
    void cancelClicked();

private:
    void fieldLeft(settings::UserField f);
    void editing(bool on);
    settings::UserEntry entry() const;

    settings::UserAdministration& users_;
    QTableWidget* list_;
    std::array<QLineEdit*, 6> fields_{};
    QLineEdit *password_, *repeated_;
    QPushButton *new_, *change_, *delete_, *save_, *cancel_;
    bool newRow_ = false;
    int editedNr_ = 0;
    bool checking_ = false;
};

}  // namespace palvorin::gui
