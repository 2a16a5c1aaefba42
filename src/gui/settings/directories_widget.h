#pragma once
// The page "Verzeichnisse": the grid of directory rows, the panel for a new
// source path and the path chooser.
#include <QWidget>

#include "settings/directories_page.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace palvorin::gui {

class DirectoriesWidget : public QWidget {
    Q_OBJECT
public:
    DirectoriesWidget(settings::DirectoriesPage& page, QWidget* parent = nullptr);
    void refresh();

    QTableWidget* grid() const { return grid_; }
    QGroupBox* newPathPanel() const { return panel_; }
    QLineEdit* newName() const { return name_; }
    QLineEdit* newPath() const { return path_; }
    QLineEdit* newExtension() const { return ext_; }
    QComboBox* newType() const { return type_; }

    // "Hinzufügen", the panel's "Übernehmen", "Löschen" (also for tests).
    void addClicked();
    void takeOverClicked();
    void deleteClicked();
    // The chosen directory of "Pfad ändern": into the panel while it is
    // open, else into the current row.
    void pathChosen(const QString& path);

private:
    void cellEdited(int row, int column);
    int zaehlerOf(int row) const;

    settings::DirectoriesPage& page_;
    QTableWidget* grid_;
    QGroupBox* panel_;
    QLineEdit *name_, *path_, *ext_;
    QComboBox* type_;
    bool filling_ = false;
};

}  // namespace palvorin::gui
