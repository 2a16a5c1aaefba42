// The panels of the analysis values bound to the core.
#include "gui/review/analysis_panels.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/review/panel_guard.h"
#include "review/typed_values.h"

namespace palvorin::gui {

using review::AnalysisField;

namespace {

// One field of the form: which value, its caption, its object name and its maximum length (the
// bottle's length comes from the constructor instead).
struct FieldDef {
    AnalysisField field;
    const char* caption;
    const char* name;
    int limit;
};

// Rows appear in this order. fields_ is indexed by slot(), and setFields and fields pair slot i
// with the i-th member in their value arrays, so the enum must run Bottle, Fat, Protein, Lactose,
// Cells, Urea, Ph, Comment.
const FieldDef kFields[] = {
    {AnalysisField::Bottle, "Flasche", "Flasche", 3},   {AnalysisField::Fat, "Fett-%", "Fett", 5},
    {AnalysisField::Protein, "Eiweiß-%", "Eiweiss", 5}, {AnalysisField::Lactose, "Lactose-%", "Lactose", 5},
    {AnalysisField::Cells, "Zellzahl", "Zellzahl", 5},  {AnalysisField::Urea, "Harnstoff", "Harnstoff", 3},
    {AnalysisField::Ph, "PH-Wert", "PhWert", 5},        {AnalysisField::Comment, "Kommentar", "Kommentar", 14},
};

// Bottle gives slot 0; only valid for Bottle through Comment, which field() checks before calling
// it.
std::size_t slot(AnalysisField f) { return std::size_t(f) - std::size_t(AnalysisField::Bottle); }
// Fields that take a decimal comma: they lose the comma when focused and pass through
// percentFieldText when left.
bool percent(AnalysisField f) {
    return f == AnalysisField::Fat || f == AnalysisField::Protein || f == AnalysisField::Lactose || f == AnalysisField::Ph;
}

}  // namespace

AnalysisForm::AnalysisForm(bool bottleEditable, int bottleWidth, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    for (const FieldDef& d : kFields) {
        auto* e = new QLineEdit(this);
        e->setObjectName(d.name);
        e->setMaxLength(d.field == AnalysisField::Bottle ? bottleWidth : d.limit);
        // The form filters each field's keys itself to handle Enter and the arrow keys.
        e->installEventFilter(this);
        fields_[slot(d.field)] = e;
        form->addRow(QString::fromUtf8(d.caption), e);
        const AnalysisField f = d.field;
        // Moves on once a field is full, counting the comma: Fett "385" stays and "3851" moves on,
        // while with a comma "3,85" stays and "3,851" moves on; pH moves at 4 characters, or at 5
        // with a comma, Zellzahl at 5, Harnstoff at 3, and Kommentar at 14 calls done instead.
        connect(e, &QLineEdit::textEdited, this, [this, f, e](const QString& t) {
            const bool comma = t.contains(',');
            bool next = false;
            if (f == AnalysisField::Bottle) {
                // A full bottle number moves on to Fett only if bottleLeft, when it is set,
                // accepts it; otherwise the focus stays.
                if (t.size() >= e->maxLength() && (!bottleLeft || bottleLeft())) focusField(AnalysisField::Fat);
                return;
            }
            if (f == AnalysisField::Ph) next = (!comma && t.size() >= 4) || (comma && t.size() >= 5);
            else if (percent(f)) next = (!comma && t.size() > 3) || (comma && t.size() > 4);
            else if (f == AnalysisField::Cells) next = t.size() > 4;
            else if (f == AnalysisField::Urea) next = t.size() >= 3;
            else if (f == AnalysisField::Comment && t.size() >= 14) {
                if (done) done();
                return;
            }
            if (next) moveFrom(f, 1);
        });
    }
    // With a read-only bottle, moveFrom will not go up from Fett into it.
    fields_[slot(AnalysisField::Bottle)]->setReadOnly(!bottleEditable);
}

QLineEdit* AnalysisForm::field(AnalysisField f) const {
    // Null outside Bottle through Comment, which moveFrom and focusField rely on for steps past
    // either end.
    return f >= AnalysisField::Bottle && f <= AnalysisField::Comment ? fields_[slot(f)] : nullptr;
}

void AnalysisForm::setFields(const review::AnalysisFields& f) {
    const std::string* values[] = {&f.bottle, &f.fat, &f.protein, &f.lactose, &f.cells, &f.urea, &f.ph, &f.comment};
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::fromStdString(*values[i]));
}

review::AnalysisFields AnalysisForm::fields() const {
    review::AnalysisFields f;
    std::string* values[] = {&f.bottle, &f.fat, &f.protein, &f.lactose, &f.cells, &f.urea, &f.ph, &f.comment};
    for (std::size_t i = 0; i < fields_.size(); ++i) *values[i] = fields_[i]->text().toStdString();
    return f;
}

void AnalysisForm::focusField(AnalysisField f) {
    if (QLineEdit* e = field(f)) {
        e->setFocus();
        // A percentage is typed without its comma.
        if (percent(f)) e->setText(e->text().remove(','));
        e->selectAll();
    }
}

void AnalysisForm::moveFrom(AnalysisField from, int step) {
    // Leaving a percentage field first rewrites its text through review::percentFieldText.
    if (QLineEdit* e = field(from); e && percent(from))
        e->setText(QString::fromStdString(review::percentFieldText(e->text().toStdString())));
    const int to = int(from) + step;
    // A step past Kommentar finishes the form: the panels' done puts the focus on Übernehmen.
    if (to > int(AnalysisField::Comment)) {
        if (done) done();
        return;
    }
    // A step up to a read-only bottle, or to before Bottle, leaves the focus where it is.
    if (to >= int(AnalysisField::Bottle) && !(to == int(AnalysisField::Bottle) && field(AnalysisField::Bottle)->isReadOnly()))
        focusField(AnalysisField(to));
}

bool AnalysisForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    AnalysisField from = AnalysisField::None;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == watched) from = AnalysisField(int(AnalysisField::Bottle) + int(i));
    // Keys of widgets that are not one of the fields pass on unchanged.
    if (from == AnalysisField::None) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter in the bottle field runs the same check as filling it, instead of moveFrom.
        if (from == AnalysisField::Bottle) {
            if (!bottleLeft || bottleLeft()) focusField(AnalysisField::Fat);
        } else {
            moveFrom(from, 1);
        }
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Arrow keys are swallowed in the bottle field, so the bottle check cannot be skipped that
        // way.
        if (from != AnalysisField::Bottle) moveFrom(from, key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- "Erfassen einer neuen Flasche für" ----

NewBottlePanel::NewBottlePanel(review::NewBottleEntry& entry, foundation::Operator& op, QWidget* parent)
    : QDialog(parent), e_(entry), op_(op) {
    setObjectName("MscEinfuegenPanel");
    setWindowTitle(QStringLiteral("Erfassen einer neuen Flasche für ") + QString::fromStdString(e_.crate()));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    form_ = new AnalysisForm(true, e_.bottleWidth(), this);
    col->addWidget(form_);
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    close_ = new QPushButton(QStringLiteral("Schliessen"), this);
    close_->setObjectName("Schliessen");
    close_->setToolTip(QStringLiteral("Abbrechen  der Eingabe, aktualisieren der Anzeige"));
    for (QPushButton* b : {apply_, close_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    // Copies the form into the core, runs checkBottle through guardedStep, writes the core's
    // fields back into the form, and on failure puts the focus in the field the core names.
    form_->bottleLeft = [this] {
        e_.fields() = form_->fields();
        const bool ok = guardedStep(op_, [&] { return e_.checkBottle(); });
        form_->setFields(e_.fields());
        if (!ok) form_->focusField(e_.focus());
        return ok;
    };
    form_->done = [this] { apply_->setFocus(); };
    connect(apply_, &QPushButton::clicked, this, &NewBottlePanel::applyClicked);
    connect(close_, &QPushButton::clicked, this, &NewBottlePanel::closeClicked);
    form_->focusField(AnalysisField::Bottle);
}

// The panel stays open after storing; the form shows the core's fields afterwards and focus goes
// to the field the core names.
void NewBottlePanel::applyClicked() {
    e_.fields() = form_->fields();
    guardedStep(op_, [&] { return e_.store(); });
    form_->setFields(e_.fields());
    form_->focusField(e_.focus());
}

void NewBottlePanel::closeClicked() {
    e_.fields() = form_->fields();
    // Closes only when the core's close() agrees; otherwise focus goes to the field it names.
    // Escape comes here too, through reject.
    if (e_.close()) {
        QDialog::reject();
        return;
    }
    form_->focusField(e_.focus());
}

void NewBottlePanel::reject() { closeClicked(); }

// ---- "Ändern der Inhaltstoffe einer Flasche" ----

AnalysisChangePanel::AnalysisChangePanel(review::AnalysisChange& change, foundation::Operator& op, QWidget* parent)
    : QDialog(parent), c_(change), op_(op) {
    setObjectName("MscAendernPanel");
    setWindowTitle(QStringLiteral("Ändern der Inhaltstoffe einer Flasche ") + QString::fromStdString(c_.crate()));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    // The bottle is fixed here: read-only with length 3, and editing starts at Fett.
    form_ = new AnalysisForm(false, 3, this);
    form_->setFields(c_.fields());
    col->addWidget(form_);
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    for (QPushButton* b : {apply_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
    form_->done = [this] { apply_->setFocus(); };
    connect(apply_, &QPushButton::clicked, this, &AnalysisChangePanel::applyClicked);
    connect(cancel_, &QPushButton::clicked, this, &AnalysisChangePanel::reject);
    form_->focusField(AnalysisField::Fat);
}

void AnalysisChangePanel::applyClicked() {
    c_.fields() = form_->fields();
    // The dialog is accepted only when the store step succeeds; otherwise it stays open with focus
    // on the field the core names.
    if (guardedStep(op_, [&] { return c_.store(); })) {
        accept();
        return;
    }
    form_->focusField(c_.focus());
}

// Abbrechen and Escape both tell the core to cancel before the dialog closes.
void AnalysisChangePanel::reject() {
    c_.cancel();
    QDialog::reject();
}

}  // namespace palvorin::gui
