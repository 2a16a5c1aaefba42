// The farm assignment panel's widgets bound to the core.
#include "gui/review/farm_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {

using review::Lookup;

// The lookup value doubles as the index into boxes_ and texts_, so each enumerator used in
// kLookups must be a valid index there.
struct LookupField {
    Lookup lookup;
    const char* caption;
    const char* name;
};

const LookupField kLookups[] = {
    {Lookup::Methode, "Methode", "LookupPRM"},         {Lookup::Schema, "Schema", "LookupPRS"},
    {Lookup::Intervall, "Intervall", "LookupPRI"},     {Lookup::Frequenz, "Frequenz", "LookupMFR"},
    {Lookup::Nachkontrolle, "Nachkontrolle", "LookupPRKNA"}, {Lookup::AtGemelk, "AT-Gemelk", "LookupGEMELK"},
    {Lookup::Bhv1, "BHV1 Prüfung", "Lookupbhv1"},
};

// A key-table list: the operator only picks from the list; opening it may
// first reset the field (the core decides).
class LookupBox : public QComboBox {
public:
    LookupBox(review::FarmAssignment& a, Lookup l, std::function<void()> opened, QWidget* parent)
        : QComboBox(parent), a_(a), l_(l), opened_(std::move(opened)) {}
    // Opening the list first tells the core, which may reset the field. The box is then refilled
    // from the core before Qt shows the popup, so the list reflects that reset.
    void showPopup() override {
        a_.openList(l_);
        if (opened_) opened_();
        QComboBox::showPopup();
    }

private:
    review::FarmAssignment& a_;
    Lookup l_;
    std::function<void()> opened_;
};

}  // namespace

// The dialog holds two groups, one for identity and one for the test. fromCore fills them from the
// core and focusField puts the cursor where the core says.
FarmPanel::FarmPanel(review::FarmAssignment& assignment, QWidget* parent) : QDialog(parent), a_(assignment) {
    setObjectName("BetriebPanel");
    setWindowTitle(QStringLiteral("Änderungen am Betrieb"));
    setModal(true);
    auto* col = new QVBoxLayout(this);

    identity_ = new QGroupBox(QStringLiteral("Betrieb"), this);
    identity_->setObjectName("IdentityArea");
    auto* idForm = new QFormLayout(identity_);
    bnbs_ = new QLineEdit(identity_);
    bnbs_->setObjectName("BNBS");
    bnbs_->setMaxLength(15);
    schart_ = new QLineEdit(identity_);
    schart_->setObjectName("SchlArt");
    schart_->setMaxLength(2);
    ae_ = new QLineEdit(identity_);
    ae_->setObjectName("AE");
    ae_->setMaxLength(2);
    idForm->addRow(QStringLiteral("BNBS"), bnbs_);
    idForm->addRow(QStringLiteral("Schl.-Art"), schart_);
    idForm->addRow(QStringLiteral("AE"), ae_);
    col->addWidget(identity_);

    test_ = new QGroupBox(QStringLiteral("Prüfung"), this);
    test_->setObjectName("TestArea");
    auto* testForm = new QFormLayout(test_);
    date_ = new QLineEdit(test_);
    date_->setObjectName("Pruefdatum");
    // The mask needs digits in the form dd.dd.dddd and shows blanks as spaces; toCore passes
    // displayText, so the dots and blank spaces reach the core.
    date_->setInputMask(QStringLiteral("99.99.9999; "));
    testForm->addRow(QStringLiteral("Prüfdatum"), date_);
    for (const auto& f : kLookups) {
        const auto i = std::size_t(f.lookup);
        auto* box = new LookupBox(a_, f.lookup, [this, l = f.lookup] { fillBox(l); }, test_);
        box->setObjectName(f.name);
        // Lookups the core does not allow to change are disabled and carry the tooltip "nicht
        // änderbar !".
        if (!a_.lookupEditable(f.lookup)) {
            box->setEnabled(false);
            box->setToolTip(QStringLiteral("nicht änderbar !"));
        }
        boxes_[i] = box;
        texts_[i] = new QLabel(test_);
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(texts_[i], 1);
        testForm->addRow(QString::fromUtf8(f.caption), row);
        // activated fires only on a user pick. The core gets the item's data, which is the bare
        // code and not the shown "code  text"; the leading empty item gives an empty code. Then
        // the whole panel reloads from the core.
        connect(box, &QComboBox::activated, this, [this, l = f.lookup](int index) {
            if (syncing_) return;
            a_.setLookup(l, boxes_[std::size_t(l)]->itemData(index).toString().toStdString());
            fromCore();
        });
    }
    col->addWidget(test_);

    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    switch_ = new QPushButton(QStringLiteral("Bereichswechsel"), this);
    switch_->setObjectName("Bereichswechsel");
    for (QPushButton* b : {apply_, cancel_, switch_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    connect(apply_, &QPushButton::clicked, this, &FarmPanel::applyClicked);
    connect(cancel_, &QPushButton::clicked, this, &FarmPanel::cancelClicked);
    connect(switch_, &QPushButton::clicked, this, &FarmPanel::switchClicked);
    // Only the three identity fields are filtered; the date field and the lookup boxes keep their
    // own Enter handling.
    for (QLineEdit* e : {bnbs_, schart_, ae_}) e->installEventFilter(this);
    // The filter swallows Enter on BNBS, so this signal does not come from Enter reaching the
    // field. Edits made while fromCore is writing are ignored.
    connect(bnbs_, &QLineEdit::editingFinished, this, [this] {
        if (syncing_) return;
        a_.setBnbs(bnbs_->text().toStdString());
        a_.leaveBnbs();
        fromCore();
    });
    fromCore();
    focusField();
}

// Signals stay blocked while the list is rebuilt. Item 0 is empty with an empty code, and each
// entry shows "code  text" with the code as data. The selection is the item whose code equals the
// core's value; an empty or unknown value selects item 0.
void FarmPanel::fillBox(Lookup l) {
    QComboBox* box = boxes_[std::size_t(l)];
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), QString());
    for (const auto& e : a_.entries(l))
        box->addItem(QString::fromStdString(e.code + "  " + e.text), QString::fromStdString(e.code));
    const int at = box->findData(QString::fromStdString(a_.lookup(l)));
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// Each lookup box is rebuilt on every reload, and enabling of the groups and the switch button
// follows the core. syncing_ blocks the change handlers the whole time.
void FarmPanel::fromCore() {
    syncing_ = true;
    bnbs_->setText(QString::fromStdString(a_.bnbs()));
    schart_->setText(QString::fromStdString(a_.schart()));
    ae_->setText(QString::fromStdString(a_.ae()));
    date_->setText(QString::fromStdString(a_.testDate()));
    for (const auto& f : kLookups) {
        fillBox(f.lookup);
        texts_[std::size_t(f.lookup)]->setText(QString::fromStdString(a_.description(f.lookup)));
    }
    identity_->setEnabled(a_.identityEnabled());
    test_->setEnabled(a_.testEnabled());
    switch_->setEnabled(a_.switchEnabled());
    syncing_ = false;
}

// BNBS is set and left before Schl.-Art, AE and the date are passed on, matching the order the
// fields are edited in.
void FarmPanel::toCore() {
    a_.setBnbs(bnbs_->text().toStdString());
    a_.leaveBnbs();
    a_.setSchart(schart_->text().toStdString());
    a_.setAe(ae_->text().toStdString());
    a_.setTestDate(date_->displayText().toStdString());
}

void FarmPanel::focusField() {
    // Fields without a case here leave the focus where it is.
    switch (a_.focus()) {
    case review::Field::Bnbs: bnbs_->setFocus(); break;
    case review::Field::Pruefdatum: date_->setFocus(); break;
    case review::Field::Methode: boxes_[std::size_t(Lookup::Methode)]->setFocus(); break;
    case review::Field::AtGemelk: boxes_[std::size_t(Lookup::AtGemelk)]->setFocus(); break;
    default: break;
    }
}

void FarmPanel::applyClicked() {
    toCore();
    const review::ApplyResult r = a_.apply();
    if (r == review::ApplyResult::Applied) {
        accept();
        return;
    }
    // A discarded apply closes through QDialog::reject directly, skipping cancelClicked and thus
    // the core's cancel.
    if (r == review::ApplyResult::Discarded) {
        QDialog::reject();
        return;
    }
    // Any other result keeps the panel open, reloads it and moves to the field the core names.
    fromCore();
    focusField();
}

void FarmPanel::cancelClicked() {
    a_.cancel();
    QDialog::reject();
}

void FarmPanel::switchClicked() {
    // The typed values go to the core before the switch, and the panel is reloaded after it.
    toCore();
    a_.switchArea();
    fromCore();
    focusField();
}

// Escape and the window's close cancel the core's assignment like "Abbrechen".
void FarmPanel::reject() { cancelClicked(); }

bool FarmPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on: BNBS, Schl.-Art, AE, "Übernehmen".
            if (watched == bnbs_) schart_->setFocus();
            else if (watched == schart_) ae_->setFocus();
            else if (watched == ae_) apply_->setFocus();
            // Enter is swallowed on every filtered field, so it never reaches the field or
            // triggers a button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace palvorin::gui
