#pragma once
// The panel "Löschen Batches": the boxes "MKG", "MSC" and "Alle Batches des
// Betriebes" of the core's delete, with "OK" and "Abbrechen".
#include <QDialog>

#include "review/batch_delete.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace palvorin::gui {

class DeletePanel : public QDialog {
    Q_OBJECT
public:
    DeletePanel(review::BatchDelete& del, QWidget* parent = nullptr);

    QCheckBox* mkgBox() const { return mkg_; }
    QCheckBox* mscBox() const { return msc_; }
    QCheckBox* allBox() const { return all_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void okClicked();
    void cancelClicked();

protected:
    void reject() override;

private:
    void fromCore();

    review::BatchDelete& d_;
    QCheckBox *mkg_, *msc_, *all_;
    QPushButton *ok_, *cancel_;
    bool syncing_ = false;
};

}  // namespace palvorin::gui
