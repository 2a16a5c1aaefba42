#pragma once
// The panels "Übersicht aller zur Nachkontrolle angemeldeten Betriebe" and
// "Übersicht aller zur BHV1 Prüfung angemeldeten Betriebe": a grid sorted by
// a click on a title (numbers as numbers), "Löschen" and "S&chließen".
#include <QDialog>

#include "followup/registration.h"

class QPushButton;
class QTableWidget;

namespace palvorin::gui {

class RegisteredList : public QDialog {
    Q_OBJECT
public:
    RegisteredList(foundation::Context& ctx, followup::Kind kind, QWidget* parent = nullptr);

    // Reads the farms and shows the panel.
    void open();
    QTableWidget* grid() const { return grid_; }
    QPushButton* deleteButton() const { return delete_; }
    void deleteClicked();

private:
    void fill();
    foundation::Context& ctx_;
    followup::Kind kind_;
    QTableWidget* grid_;
    QPushButton* delete_;
};

}  // namespace palvorin::gui
