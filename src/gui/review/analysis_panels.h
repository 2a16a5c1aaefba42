#pragma once
// The two panels of the analysis values: "Erfassen einer neuen Flasche für"
// (a bottle of the chosen crate gets values) and "Ändern der Inhaltstoffe
// einer Flasche" (the current line's values change), bound to the core.
#include <QDialog>
#include <array>
#include <functional>

#include "foundation/operator.h"
#include "review/analysis_entry.h"

class QLineEdit;
class QPushButton;

namespace palvorin::gui {

// The fields both panels share, with their keys: Enter and full fields move
// on, Up and Down move between the fields, percentages show their comma.
class AnalysisForm : public QWidget {
    Q_OBJECT
public:
    AnalysisForm(bool bottleEditable, int bottleWidth, QWidget* parent = nullptr);

    QLineEdit* field(review::AnalysisField f) const;
    void setFields(const review::AnalysisFields& f);
    review::AnalysisFields fields() const;
    void focusField(review::AnalysisField f);

    // Leaving the bottle field by Enter or when full: false keeps the cursor there.
    std::function<bool()> bottleLeft;
    // Enter in the comment, or the comment full: the panel's "Übernehmen" gets the cursor.
    std::function<void()> done;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveFrom(review::AnalysisField from, int step);

    std::array<QLineEdit*, 8> fields_{};  // Bottle .. Comment
};

class NewBottlePanel : public QDialog {
    Q_OBJECT
public:
    NewBottlePanel(review::NewBottleEntry& entry, foundation::Operator& op, QWidget* parent = nullptr);
    AnalysisForm* form() const { return form_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* closeButton() const { return close_; }
    void applyClicked();
    void closeClicked();

protected:
    void reject() override;

private:
    review::NewBottleEntry& e_;
    foundation::Operator& op_;
    AnalysisForm* form_;
    QPushButton *apply_, *close_;
};

class AnalysisChangePanel : public QDialog {
    Q_OBJECT
public:
    AnalysisChangePanel(review::AnalysisChange& change, foundation::Operator& op, QWidget* parent = nullptr);
    AnalysisForm* form() const { return form_; }
    QPushButton* applyButton() const { return apply_; }
    void applyClicked();

protected:
    void reject() override;

private:
    review::AnalysisChange& c_;
    foundation::Operator& op_;
    AnalysisForm* form_;
    QPushButton *apply_, *cancel_;
};

}  // namespace palvorin::gui
