#pragma once
// The window "Adress-Info" ("Betriebs-Stamm-Daten - Übersicht"): the list of
// master rows with its row count, the search field, the sortable titles,
// and the detail "Adress - Info" of a double-clicked farm with
// "&Rearchivierung", "Speichern" and "S&chließen".
#include <QDialog>
#include <functional>
#include <string>

#include "review/masterdata.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace palvorin::gui {

class AddressListModel;
class MasterRecordView;

class AddressInfoWindow : public QDialog {
    Q_OBJECT
public:
    AddressInfoWindow(review::AddressInfo& info, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QTableView* list() const { return list_; }
    QLabel* countLabel() const { return count_; }
    QGroupBox* detailArea() const { return detailArea_; }
    MasterRecordView* detailView() const { return detail_; }
    QPushButton* rearchiveButton() const { return rearchive_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeDetailButton() const { return closeDetail_; }
    QPushButton* closeButton() const { return close_; }

    // "&Rearchivierung" of the farm shown in the detail.
    std::function<void(const std::string& edvnr)> rearchive;

    void runSearch();
    void titleClicked(int column);
    void openDetail(int row);
    void saveDetail();
    void closeDetail();
    // "S&chließen" of the window.
    void closeWindow();

protected:
    void reject() override { closeWindow(); }

private:
    void refreshList();

    review::AddressInfo& info_;
    AddressListModel* model_;
    QLineEdit* search_;
    QTableView* list_;
    QLabel* count_;
    QGroupBox* detailArea_;
    MasterRecordView* detail_;
    QPushButton *rearchive_, *save_, *closeDetail_, *close_;
};

}  // namespace palvorin::gui
