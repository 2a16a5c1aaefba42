// The filter rules page of the settings window.
#include "gui/settings/filter_rules_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {

// Converts a std::string to QString, reading it as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Entry 0 is a blank item with data 0, meaning nothing chosen; each list entry follows with its id
// as data. A list of 3 choices gives 4 entries.
void fill(QComboBox* box, const std::vector<settings::FilterChoice>& list) {
    box->clear();
    box->addItem(QString(), 0);
    for (const auto& c : list) box->addItem(q(c.bezeichnung), c.id);
}

// findData returns -1 for an id that is not in the box, and max turns that into 0. So an unknown
// id and id 0 both select the blank entry.
void select(QComboBox* box, int id) { box->setCurrentIndex(std::max(0, box->findData(id))); }

}  // namespace

// Rule list on the left, the two-line editor on the right, and a hidden panel for variable values.
// refresh() must run before the controls hold anything.
FilterRulesWidget::FilterRulesWidget(settings::FilterRules& rules, QWidget* parent) : QWidget(parent), core_(rules) {
    setObjectName("FilterRegelnPanel");
    auto* top = new QHBoxLayout(this);
    rules_ = new QListWidget(this);
    rules_->setMaximumWidth(160);
    top->addWidget(rules_);
    auto* col = new QVBoxLayout;
    col->addWidget(new QLabel(QString::fromUtf8("Filter-Regeln ertstellen bzw. ändern"), this));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel("Feld", this), 0, 0);
    g->addWidget(new QLabel("Operator", this), 0, 1);
    g->addWidget(new QLabel("Wert", this), 0, 2);
    field1_ = new QComboBox(this);
    op1_ = new QComboBox(this);
    value1_ = new QLineEdit(this);
    link_ = new QComboBox(this);
    field2_ = new QComboBox(this);
    op2_ = new QComboBox(this);
    value2_ = new QLineEdit(this);
    g->addWidget(field1_, 1, 0);
    g->addWidget(op1_, 1, 1);
    g->addWidget(value1_, 1, 2);
    g->addWidget(new QLabel(QString::fromUtf8("Verknüpfung"), this), 2, 0);
    g->addWidget(link_, 2, 1);
    g->addWidget(field2_, 3, 0);
    g->addWidget(op2_, 3, 1);
    g->addWidget(value2_, 3, 2);
    col->addLayout(g);
    col->addWidget(new QLabel("Beschreibung der Regel", this));
    description_ = new QLineEdit(this);
    col->addWidget(description_);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, void (FilterRulesWidget::*)()> bs[] = {
        {"Speichern", &FilterRulesWidget::saveClicked}, {"Abbrechen", &FilterRulesWidget::cancelClicked},
        {"SQL zeigen", &FilterRulesWidget::showSqlClicked}, {"TEST", &FilterRulesWidget::testClicked}};
    for (const auto& [text, fn] : bs) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b);
    }
    auto* close = new QPushButton(QString::fromUtf8("S&chließen"), this);
    // Schließen only emits closeRequested; whoever holds the page decides what closing means.
    connect(close, &QPushButton::clicked, this, &FilterRulesWidget::closeRequested);
    buttons->addWidget(close);
    buttons->addStretch(1);
    col->addLayout(buttons);
    // The variable panel is shown only while a test still waits for variable values.
    variablePanel_ = new QWidget(this);
    auto* vp = new QVBoxLayout(variablePanel_);
    question_ = new QLabel(variablePanel_);
    variable_ = new QLineEdit(variablePanel_);
    vp->addWidget(question_);
    vp->addWidget(variable_);
    vp->addWidget(new QLabel(QStringLiteral("Eingabe mit <ENTER> bestätigen"), variablePanel_));
    variablePanel_->hide();
    connect(variable_, &QLineEdit::returnPressed, this, &FilterRulesWidget::variableEntered);
    col->addWidget(variablePanel_);
    col->addStretch(1);
    top->addLayout(col, 1);
    // List row r stands for rule number r + 1. The filling_ check skips the row changes that
    // refresh() causes while it clears and refills the list.
    connect(rules_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0) loadRule(row + 1);
    });
    // activated fires only on user choice, not on select(), so loadRule() calls linkChanged()
    // itself.
    connect(link_, &QComboBox::activated, this, [this] { linkChanged(); });
    // The result of build() is dropped here; the call is made only for its message.
    connect(op1_, &QComboBox::activated, this, [this] {
        if (field1_->currentData().toInt() == 0) core_.build(input());  // tells that the field is missing
    });
}

// Refills all combo boxes from the core's lists, then the rule list, and shows rule 1. loadRule(1)
// is called directly so the first rule is shown even if setCurrentRow(0) emits no change.
void FilterRulesWidget::refresh() {
    filling_ = true;
    fill(field1_, core_.fields());
    fill(field2_, core_.fields());
    fill(op1_, core_.operators());
    fill(op2_, core_.operators());
    fill(link_, core_.links());
    rules_->clear();
    for (const auto& n : core_.ruleNames()) rules_->addItem(q(n));
    filling_ = false;
    if (rules_->count() > 0) {
        rules_->setCurrentRow(0);
        loadRule(1);
    }
}

// n is 1-based. Stored ids that no longer appear in a combo fall back to the blank entry. Finally
// linkChanged() sets the second line to match the loaded link.
void FilterRulesWidget::loadRule(int n) {
    filling_ = true;
    const auto in = core_.load(n);
    select(field1_, in.field1);
    select(op1_, in.operator1);
    value1_->setText(q(in.value1));
    select(link_, in.link);
    select(field2_, in.field2);
    select(op2_, in.operator2);
    value2_->setText(q(in.value2));
    description_->setText(q(in.description));
    filling_ = false;
    linkChanged();
}

void FilterRulesWidget::linkChanged() {
    const bool second = core_.hasSecondLine(link_->currentData().toInt());
    if (!second) {
        select(field2_, 0);
        select(op2_, 0);
        value2_->clear();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{field2_, op2_, value2_}) w->setEnabled(second);
}

// Collects the current controls in RuleInput's field order. Combo values are ids, and 0 means a
// blank entry.
settings::RuleInput FilterRulesWidget::input() const {
    return {field1_->currentData().toInt(), op1_->currentData().toInt(), value1_->text().toStdString(),
            link_->currentData().toInt(),   field2_->currentData().toInt(), op2_->currentData().toInt(),
            value2_->text().toStdString(), description_->text().toStdString()};
}

// n is 0 when no rule is selected, so nothing happens. After a successful save the rule is
// reloaded to show its stored form; after a failed one the edits stay.
void FilterRulesWidget::saveClicked() {
    const int n = rules_->currentRow() + 1;
    if (n >= 1 && core_.save(n, input())) loadRule(n);
}

// Reloading the stored rule discards the edits in the controls.
void FilterRulesWidget::cancelClicked() {
    if (rules_->currentRow() >= 0) loadRule(rules_->currentRow() + 1);
}

// Shows the SQL of the stored rule, not of the controls' unsaved edits.
void FilterRulesWidget::showSqlClicked() {
    if (rules_->currentRow() >= 0) core_.sqlMessage(core_.clause(rules_->currentRow() + 1));
}

// A rule must be selected, although the rule that gets tested is built from the controls.
void FilterRulesWidget::testClicked() {
    if (rules_->currentRow() < 0) return;
    // The stored rule stays as it is; the controls' rule is tested.
    const auto built = core_.build(input());
    // An empty build result stops the test.
    if (!built) return;
    testClause_ = built->wert;
    // The variables found in the clause are asked in list order, and both values are cleared
    // first.
    pendingVariables_ = settings::FilterRules::variables(testClause_);
    var1_.clear();
    var2_.clear();
    askNextVariable();
}

// Asks one question per pending variable, using the first text when the front is 1 and the second
// otherwise. With nothing pending it hides the panel and runs the test at once.
void FilterRulesWidget::askNextVariable() {
    if (pendingVariables_.empty()) {
        variablePanel_->hide();
        runTest();
        return;
    }
    question_->setText(q(std::string(pendingVariables_.front() == 1 ? settings::kAskVariable1 : settings::kAskVariable2)));
    variable_->clear();
    variablePanel_->show();
    variable_->setFocus();
}

// Stores the answer and moves on. With pending [1, 2], the first Enter fills var1_, the second
// fills var2_, and then the test runs. Once the list is empty, Enter is ignored.
void FilterRulesWidget::variableEntered() {
    if (pendingVariables_.empty()) return;
    (pendingVariables_.front() == 1 ? var1_ : var2_) = variable_->text().toStdString();
    pendingVariables_.erase(pendingVariables_.begin());
    askNextVariable();
}

// Tests the clause built in testClicked() with the two entered values.
void FilterRulesWidget::runTest() { core_.test(testClause_, var1_, var2_); }

}  // namespace palvorin::gui
