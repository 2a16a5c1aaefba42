#pragma once
// The panel "Umbenennen eines Batches": the fields "MKG-Batch" and
// "MSC-Batch" of the core's rename, one change per command, with
// "Übernehmen" and "Abbrechen".
#include <QDialog>

#include "review/batch_rename.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace palvorin::gui {

class RenamePanel : public QDialog {
    Q_OBJECT
public:
    RenamePanel(review::BatchRename& rename, QWidget* parent = nullptr);

    QLineEdit* crateField() const { return crate_; }
    QLineEdit* batchField() const { return batch_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

    void applyClicked();
    void cancelClicked();

protected:
    void reject() override;

private:
    void fromCore();

    review::BatchRename& r_;
    QLabel* title_;
    QLineEdit *crate_, *batch_;
    QPushButton *apply_, *cancel_;
    bool syncing_ = false;
};

}  // namespace palvorin::gui
