#pragma once
// The panel "Löschen von Gruppen": three choices, each with its date field,
// "OK" and "Abbrechen", bound to the core's group deletion.
#include <QDialog>
#include <array>

#include "foundation/operator.h"
#include "maintenance/group_deletion.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace palvorin::gui {

class GroupDeletionPanel : public QDialog {
    Q_OBJECT
public:
    GroupDeletionPanel(maintenance::GroupDeletion& deletion, foundation::Operator& op, QWidget* parent = nullptr);

    // 0: "Betriebe vor dem", 1: "MSC-Batches vor dem", 2: "Export-Drucke vor dem".
    QRadioButton* choice(int i) const { return choices_[std::size_t(i)]; }
    QLineEdit* date(int i) const { return dates_[std::size_t(i)]; }
    QPushButton* okButton() const { return ok_; }
    void okClicked();

protected:
    void reject() override;

private:
    void choose(int i);

    maintenance::GroupDeletion& d_;
    foundation::Operator& op_;
    std::array<QRadioButton*, 3> choices_{};
    std::array<QLineEdit*, 3> dates_{};
    QPushButton *ok_, *cancel_;
};

}  // namespace palvorin::gui
