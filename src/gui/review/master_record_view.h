#pragma once
// The record view of one farm's master data, as the tab "Stamm" and the
// detail of "Adress-Info" show it: the address list "Adress-Daten", the
// option fields with their key-table lists, the current test ("Aktuelles
// PM") beside the last one ("letztes PM") and the export date.
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "review/masterdata.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace palvorin::gui {

class MasterRecordView : public QWidget {
    Q_OBJECT
public:
    explicit MasterRecordView(review::MasterView view, QWidget* parent = nullptr);

    // What an option list does with the operator's choice: the text the field keeps.
    using SetOption = std::function<std::string(std::string_view column, std::string_view text)>;

    // Shows a record; its editable options can be changed when `editable`.
    void showRecord(db::Connection& db, const review::MasterRecord& record, bool editable, SetOption setOption);
    void clear();
    // The option and test views (hidden when the farm was not found).
    void setDetailsVisible(bool visible);

    QTableWidget* addressList() const { return address_; }
    QComboBox* option(std::string_view column) const;
    QLineEdit* field(std::string_view column) const;
    QGroupBox* optionsBox() const { return options_; }

    // A click on an address line (the value of column 2).
    std::function<void(const QString& value)> addressClicked;

private:
    void fillOption(QComboBox* box, std::string_view column);

    review::MasterView view_;
    QTableWidget* address_;
    QGroupBox *options_, *current_, *last_;
    std::map<std::string, QComboBox*> boxes_;
    std::map<std::string, QLabel*> texts_;
    std::map<std::string, QLineEdit*> fields_;
    db::Connection* db_ = nullptr;
    SetOption setOption_;
    bool syncing_ = false;
};

}  // namespace palvorin::gui
