#pragma once
// The panel "Probedaten ändern": the old values of the line beside the new
// ones, the list of sample marks and the buttons, bound to the core's
// SampleChange. Up, Down and Enter move between the fields; full fields move on.
#include <QDialog>
#include <map>

#include "foundation/operator.h"
#include "review/sample_change.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvorin::gui {

class SampleChangePanel : public QDialog {
    Q_OBJECT
public:
    SampleChangePanel(review::SampleChange& change, foundation::Operator& op, QWidget* parent = nullptr);

    // The new field of a line of the panel (null for the buttons and the mark list).
    QLineEdit* field(review::SampleField f) const;
    QComboBox* markBox() const { return marks_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

    void applyClicked();
    void cancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void fromCore();
    void toCore();
    void focusField(review::SampleField f);
    review::SampleField fieldOf(QObject* w) const;
    // Leaving a field by a key or when it is full: its check first.
    void leave(review::SampleField from, review::NavKey key);

    review::SampleChange& c_;
    foundation::Operator& op_;
    std::map<review::SampleField, QLineEdit*> fields_;
    QComboBox* marks_;
    QPushButton *apply_, *cancel_, *reloadMarks_;
    bool syncing_ = false;
};

}  // namespace palvorin::gui
