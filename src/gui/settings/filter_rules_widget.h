#pragma once
// The page "Filterregeln": the rule list and the two lines of field,
// operator and value joined by a link, the description, and the test of a
// rule with the values of its variables.
#include <QWidget>

#include "settings/filter_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace palvorin::gui {

class FilterRulesWidget : public QWidget {
    Q_OBJECT
public:
    FilterRulesWidget(settings::FilterRules& rules, QWidget* parent = nullptr);
    void refresh();

    QListWidget* rules() const { return rules_; }
    QComboBox* field(int line) const { return line == 1 ? field1_ : field2_; }
    QComboBox* op(int line) const { return line == 1 ? op1_ : op2_; }
    QLineEdit* value(int line) const { return line == 1 ? value1_ : value2_; }
    QComboBox* link() const { return link_; }
    QLineEdit* description() const { return description_; }
    QWidget* variablePanel() const { return variablePanel_; }
    QLineEdit* variableValue() const { return variable_; }
    QLabel* variableQuestion() const { return question_; }
    void saveClicked();
    void cancelClicked();
    void showSqlClicked();
    void testClicked();
    // Enter in the value panel.
    void variableEntered();

signals:
    void closeRequested();

private:
    void loadRule(int n);
    void linkChanged();
    settings::RuleInput input() const;
    void askNextVariable();
    void runTest();

    settings::FilterRules& core_;
    QListWidget* rules_;
    QComboBox *field1_, *op1_, *link_, *field2_, *op2_;
    QLineEdit *value1_, *value2_, *description_;
    QWidget* variablePanel_;
    QLabel* question_;
    QLineEdit* variable_;
    std::string testClause_;
    std::vector<int> pendingVariables_;
    std::string var1_, var2_;
    bool filling_ = false;
};

}  // namespace palvorin::gui
