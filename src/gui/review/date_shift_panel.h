#pragma once
// The panel of the date shift: current date, day offset, new date,
// "Übernehme Tage" and "Abbrechen".
#include <QDialog>

#include "review/date_shift.h"

class QLabel;
class QLineEdit;

namespace palvorin::gui {

class DateShiftPanel : public QDialog {
    Q_OBJECT
public:
    DateShiftPanel(review::DateShift& shift, QWidget* parent = nullptr);
    QLineEdit* offset() const { return offset_; }
    QLabel* newDate() const { return newDate_; }
    void takeClicked();

private:
    review::DateShift& shift_;
    QLabel *current_, *newDate_;
    QLineEdit* offset_;
};

}  // namespace palvorin::gui
