// The group deletion panel bound to the core.
#include "gui/maintenance/group_deletion_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/review/panel_guard.h"

namespace palvorin::gui {

namespace {

// One row of the panel: the radio button's caption, the label beside its date field, the date
// field's object name (written without the umlaut), and the core choice the row stands for.
struct Choice {
    const char* caption;
    const char* field;
    const char* name;
    maintenance::GroupChoice choice;
};
const Choice kChoices[] = {
    {"Betriebe vor dem", "Prüfungsdatum", "Pruefungsdatum", maintenance::GroupChoice::Farms},
    {"MSC-Batches vor dem", "Untersuchungsdatum", "Untersuchungsdatum", maintenance::GroupChoice::Batches},
    {"Export-Drucke vor dem", "Exportdatum", "Exportdatum", maintenance::GroupChoice::ExportPrints},
};

}  // namespace

// Builds the three rows and the two buttons. Each radio click runs choose(i). At the start the
// first row is checked and its date field has the cursor.
GroupDeletionPanel::GroupDeletionPanel(maintenance::GroupDeletion& deletion, foundation::Operator& op, QWidget* parent)
    : QDialog(parent), d_(deletion), op_(op) {
    setObjectName("GruppenLoeschenPanel");
    setWindowTitle(QStringLiteral("Löschen von Gruppen"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        choices_[std::size_t(i)] = new QRadioButton(QString::fromUtf8(kChoices[i].caption), this);
        dates_[std::size_t(i)] = new QLineEdit(this);
        dates_[std::size_t(i)]->setObjectName(kChoices[i].name);
        // Each 9 takes one digit, in the order day, month, year. Unfilled places show as spaces,
        // and those spaces reach the core through displayText in okClicked.
        dates_[std::size_t(i)]->setInputMask(QStringLiteral("99.99.9999; "));
        grid->addWidget(choices_[std::size_t(i)], i, 0);
        grid->addWidget(new QLabel(QString::fromUtf8(kChoices[i].field), this), i, 1);
        grid->addWidget(dates_[std::size_t(i)], i, 2);
        connect(choices_[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { choose(i); });
    }
    col->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("BitBtn32");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("BitBtn33");
    for (QPushButton* b : {ok_, cancel_}) {
        // With auto-default off and no default button, Enter in a date field presses neither
        // button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &GroupDeletionPanel::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &GroupDeletionPanel::reject);
    choices_[0]->setChecked(true);
    dates_[0]->setFocus();
}

void GroupDeletionPanel::choose(int i) {
    // The other two dates are cleared; the chosen one gets the cursor.
    for (int k = 0; k < 3; ++k)
        if (k != i) dates_[std::size_t(k)]->clear();
    dates_[std::size_t(i)]->setFocus();
}

// Uses the last checked row. When no row is checked, GroupChoice::None and an empty text go to the
// core. The dialog closes accepted only when the guarded core step succeeds; otherwise it stays
// open and the cursor returns to the chosen date.
void GroupDeletionPanel::okClicked() {
    int chosen = -1;
    for (int i = 0; i < 3; ++i)
        if (choices_[std::size_t(i)]->isChecked()) chosen = i;
    const auto choice = chosen < 0 ? maintenance::GroupChoice::None : kChoices[chosen].choice;
    const std::string text = chosen < 0 ? std::string() : dates_[std::size_t(chosen)]->displayText().toStdString();
    if (guardedStep(op_, [&] { return d_.ok(choice, text); })) {
        accept();
        return;
    }
    if (chosen >= 0) dates_[std::size_t(chosen)]->setFocus();
}

// Tells the core first, then resets the fields and the first choice, so the panel opens fresh the
// next time it is shown.
void GroupDeletionPanel::reject() {
    d_.cancel();
    for (QLineEdit* e : dates_) e->clear();
    choices_[0]->setChecked(true);
    QDialog::reject();
}

}  // namespace palvorin::gui
