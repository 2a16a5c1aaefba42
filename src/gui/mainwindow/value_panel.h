#pragma once
// The value panel of the quick filters: "Bitte Wert eingeben :" (replaced
// by the rule's prompt) and one field; Enter answers, an empty answer or
// Escape removes the filter.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace palvorin::gui {

class ValuePanel : public QDialog {
    Q_OBJECT
public:
    explicit ValuePanel(const QString& prompt, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLineEdit* field() const { return field_; }
    // The text the operator answered ("" for none).
    QString answer() const;

private:
    QLabel* label_;
    QLineEdit* field_;
};

}  // namespace palvorin::gui
