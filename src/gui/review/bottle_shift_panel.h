#pragma once
// The panels "Aufrücken von Flaschen innerhalb eines Kastens / Batches": the
// first bottle, the new number and the buttons, bound to the core's shift.
#include <QDialog>

#include "foundation/operator.h"
#include "review/bottle_shift.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace palvorin::gui {

class BottleShiftPanel : public QDialog {
    Q_OBJECT
public:
    BottleShiftPanel(review::BottleShift& shift, foundation::Operator& op, QWidget* parent = nullptr);
    QLineEdit* newNumber() const { return number_; }
    QPushButton* applyButton() const { return apply_; }
    void applyClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    review::BottleShift& s_;
    foundation::Operator& op_;
    QLineEdit* number_;
    QPushButton *apply_, *cancel_;
};

}  // namespace palvorin::gui
