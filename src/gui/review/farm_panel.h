#pragma once
// The panel "Änderungen am Betrieb": the identity area (BNBS, Schl.-Art, AE)
// and the test area (Prüfdatum and the lookups of the farm row) of the core's
// farm assignment, with "Übernehmen", "Abbrechen" and "Bereichswechsel".
#include <QDialog>
#include <array>

#include "review/farm_assignment.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvorin::gui {

class FarmPanel : public QDialog {
    Q_OBJECT
public:
    FarmPanel(review::FarmAssignment& assignment, QWidget* parent = nullptr);

    QLineEdit* bnbs() const { return bnbs_; }
    QLineEdit* schart() const { return schart_; }
    QLineEdit* ae() const { return ae_; }
    QLineEdit* testDate() const { return date_; }
    QComboBox* lookupBox(review::Lookup l) const { return boxes_[std::size_t(l)]; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* switchButton() const { return switch_; }

    // The buttons (also for tests).
    void applyClicked();
    void cancelClicked();
    void switchClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void fromCore();
    void toCore();
    void fillBox(review::Lookup l);
    void focusField();

    review::FarmAssignment& a_;
    QGroupBox *identity_, *test_;
    QLineEdit *bnbs_, *schart_, *ae_, *date_;
    std::array<QComboBox*, 7> boxes_{};
    std::array<QLabel*, 7> texts_{};
    QPushButton *apply_, *cancel_, *switch_;
    bool syncing_ = false;
};

}  // namespace palvorin::gui
