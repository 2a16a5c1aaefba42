// The panel "Probedaten ändern" bound to the core.
#include "gui/review/sample_change_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/review/panel_guard.h"

namespace palvorin::gui {

using review::NavKey;
using review::SampleField;

namespace {

// One line of the panel: the core field it edits, its caption, the object name of its new-value
// edit and that edit's maximum length.
struct Row {
    SampleField field;
    const char* caption;
    const char* name;
    int limit;  // characters; 0 = no limit
};

// The constructor builds the rows in this order and stops at Frequency, so Frequency must stay
// last; the mark row is put in just before MFR.
const Row kRows[] = {
    {SampleField::Bottle, "Flasche", "NeueFlasche", 3},      {SampleField::EarTag, "Ohrmarke", "NeueOhrmarke", 15},
    {SampleField::Stall, "Stall-Nr.", "NeueStallNr", 7},     {SampleField::Yield, "Milchmenge", "NeueMilchmenge", 5},
    {SampleField::Crate, "Kasten", "NeuerKasten", 20},       {SampleField::Frequency, "MFR", "NeueMFR", 1},
};

// Returns the field's old string as text; Mark and the buttons have no string and give an empty
// text.
QString oldValue(const review::SampleFields& f, SampleField field) {
    switch (field) {
    case SampleField::Bottle: return QString::fromStdString(f.bottle);
    case SampleField::EarTag: return QString::fromStdString(f.earTag);
    case SampleField::Stall: return QString::fromStdString(f.stall);
    case SampleField::Yield: return QString::fromStdString(f.yield);
    case SampleField::Crate: return QString::fromStdString(f.crate);
    case SampleField::Frequency: return QString::fromStdString(f.frequency);
    default: return {};
    }
}

// Gives fromCore and toCore one shared mapping from a field to its string in the core's fields;
// Mark and the buttons give null, and both callers skip them.
std::string* valueOf(review::SampleFields& f, SampleField field) {
    switch (field) {
    case SampleField::Bottle: return &f.bottle;
    case SampleField::EarTag: return &f.earTag;
    case SampleField::Stall: return &f.stall;
    case SampleField::Yield: return &f.yield;
    case SampleField::Crate: return &f.crate;
    case SampleField::Frequency: return &f.frequency;
    default: return nullptr;
    }
}

}  // namespace

SampleChangePanel::SampleChangePanel(review::SampleChange& change, foundation::Operator& op, QWidget* parent)
    : QDialog(parent), c_(change), op_(op) {
    setObjectName("ProbedatenPanel");
    setWindowTitle(QStringLiteral("Probedaten ändern"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("alt"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("neu"), this), 0, 2);
    int r = 1;
    auto addRow = [&](const QString& caption, QWidget* oldW, QWidget* newW) {
        grid->addWidget(new QLabel(caption, this), r, 0);
        grid->addWidget(oldW, r, 1);
        grid->addWidget(newW, r, 2);
        ++r;
    };
    // The loop stops at Frequency so that the mark list's row can go between Crate and MFR; the
    // MFR edit is then built by hand with the same name and limit.
    for (const Row& row : kRows) {
        if (row.field == SampleField::Frequency) break;
        auto* old = new QLabel(oldValue(c_.old(), row.field), this);
        old->setFrameShape(QFrame::StyledPanel);
        auto* e = new QLineEdit(this);
        e->setObjectName(row.name);
        if (row.limit) e->setMaxLength(row.limit);
        // The edits, the mark box and the buttons all send their key presses through eventFilter,
        // which turns Up, Down and Enter into moves between the fields.
        e->installEventFilter(this);
        fields_[row.field] = e;
        addRow(QString::fromUtf8(row.caption), old, e);
    }
    const auto& marks = c_.marks();
    // The old mark is shown by its name when its index is below the list's size, otherwise as the
    // bare number; for example, mark 7 with five marks shows "7".
    auto* oldMark = new QLabel(c_.old().mark < int(marks.size()) ? QString::fromStdString(marks[std::size_t(c_.old().mark)])
                                                                  : QString::number(c_.old().mark),
                               this);
    oldMark->setFrameShape(QFrame::StyledPanel);
    marks_ = new QComboBox(this);
    marks_->setObjectName("PruefKz");
    marks_->installEventFilter(this);
    addRow(QStringLiteral("Prüf-KZ."), oldMark, marks_);
    auto* oldFrequency = new QLabel(QString::fromStdString(c_.old().frequency), this);
    oldFrequency->setFrameShape(QFrame::StyledPanel);
    auto* frequency = new QLineEdit(this);
    frequency->setObjectName("NeueMFR");
    frequency->setMaxLength(1);
    frequency->installEventFilter(this);
    fields_[SampleField::Frequency] = frequency;
    addRow(QStringLiteral("MFR"), oldFrequency, frequency);
    col->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    reloadMarks_ = new QPushButton(QStringLiteral("Prüf-Kz ändern"), this);
    apply_ = new QPushButton(QStringLiteral("Übernehmen"), this);
    apply_->setObjectName("Uebernehmen");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    cancel_->setToolTip(QStringLiteral("Abbrechen  der Eingabe, aktualisieren der Anzeige"));
    for (QPushButton* b : {reloadMarks_, apply_, cancel_}) {
        // Auto-default is off so that Enter in an edit does not press a button of the dialog;
        // eventFilter handles Enter instead.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    connect(apply_, &QPushButton::clicked, this, &SampleChangePanel::applyClicked);
    connect(cancel_, &QPushButton::clicked, this, &SampleChangePanel::cancelClicked);
    // The typed values go to the core before the reload, because fromCore afterwards rewrites
    // every edit from the core and would otherwise drop them.
    connect(reloadMarks_, &QPushButton::clicked, this, [this] {
        toCore();
        guardedStep(op_, [&] { c_.reloadMarks(); });
        fromCore();
    });
    // syncing_ makes the choice a no-op while fromCore refills the box; the typed edits are stored
    // before chooseMark for the same reason as above.
    connect(marks_, &QComboBox::activated, this, [this](int index) {
        if (syncing_) return;
        toCore();
        c_.chooseMark(index);
        fromCore();
    });
    // Full fields move on by themselves; an emptied bottle field too.
    for (auto [field, edit] : fields_) {
        // Bottle leaves by Enter when it is full or emptied; Yield leaves by Enter at three
        // characters without a comma, so "123" moves on but "12,5" waits; EarTag and Stall leave
        // by Down when full; Crate and MFR never move on by themselves.
        connect(edit, &QLineEdit::textEdited, this, [this, f = field, e = edit](const QString& text) {
            if (syncing_) return;
            const bool full = e->maxLength() > 0 && text.size() >= e->maxLength();
            if (f == SampleField::Bottle && (full || text.isEmpty())) leave(f, NavKey::Enter);
            else if (f == SampleField::Yield && !text.contains(',') && text.size() >= 3) leave(f, NavKey::Enter);
            else if (full && (f == SampleField::EarTag || f == SampleField::Stall)) leave(f, NavKey::Down);
        });
    }
    // Loading comes before focusing, so that selectAll in focusField selects the loaded text.
    fromCore();
    focusField(c_.focus());
}

QLineEdit* SampleChangePanel::field(SampleField f) const {
    const auto it = fields_.find(f);
    return it == fields_.end() ? nullptr : it->second;
}

// syncing_ stays raised for the whole refill, and the handlers connected in the constructor return
// early while it is set.
void SampleChangePanel::fromCore() {
    syncing_ = true;
    for (auto [f, e] : fields_)
        if (const std::string* v = valueOf(c_.fields(), f)) e->setText(QString::fromStdString(*v));
    marks_->clear();
    for (const auto& m : c_.marks()) marks_->addItem(QString::fromStdString(m));
    marks_->setCurrentIndex(c_.fields().mark);
    // Only bottle, yield and crate follow sampleFieldsEnabled; ear tag, stall and MFR stay
    // editable.
    for (SampleField f : {SampleField::Bottle, SampleField::Yield, SampleField::Crate}) fields_[f]->setEnabled(c_.sampleFieldsEnabled());
    syncing_ = false;
}

// The mark is not written here; it reaches the core only through chooseMark.
void SampleChangePanel::toCore() {
    for (auto [f, e] : fields_)
        if (std::string* v = valueOf(c_.fields(), f)) *v = e->text().toStdString();
}

// reloadMarks_ maps to None, so its key presses go to the dialog unchanged.
SampleField SampleChangePanel::fieldOf(QObject* w) const {
    for (auto [f, e] : fields_)
        if (e == w) return f;
    if (w == marks_) return SampleField::Mark;
    if (w == apply_) return SampleField::Apply;
    if (w == cancel_) return SampleField::Cancel;
    return SampleField::None;
}

void SampleChangePanel::focusField(SampleField f) {
    switch (f) {
    case SampleField::Mark: marks_->setFocus(); break;
    case SampleField::Apply: apply_->setFocus(); break;
    case SampleField::Cancel: cancel_->setFocus(); break;
    case SampleField::None: break;
    default:
        // A disabled edit is not focused, and the focus stays where it was.
        if (QLineEdit* e = field(f); e && e->isEnabled()) {
            e->setFocus();
            e->selectAll();
        }
    }
}

// The edits reach the core first. The bottle check runs on every leave except Up, and a false
// result refreshes the fields and keeps the cursor on the bottle. Enter on yield runs checkYield,
// whose outcome does not stop the move. Then the fields are refreshed and the cursor goes to the
// field that navigate picks.
void SampleChangePanel::leave(SampleField from, NavKey key) {
    toCore();
    if (key != NavKey::Up && from == SampleField::Bottle && !guardedStep(op_, [&] { return c_.checkBottle(); })) {
        fromCore();
        focusField(SampleField::Bottle);
        return;
    }
    if (key == NavKey::Enter && from == SampleField::Yield) guardedStep(op_, [&] { c_.checkYield(); });
    fromCore();
    focusField(review::SampleChange::navigate(from, key, c_.sampleFieldsEnabled()));
}

bool SampleChangePanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the base.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const SampleField from = fieldOf(watched);
    if (from == SampleField::None) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // On the buttons the keys only move the cursor; Enter presses the button.
    if (from == SampleField::Apply || from == SampleField::Cancel) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            focusField(review::SampleChange::navigate(from, key == Qt::Key_Up ? NavKey::Up : NavKey::Down, true));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Since auto-default is off, Enter on a focused button is turned into its click here.
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // In the mark box only Enter leaves the field; Up and Down stay with the box to change the
    // choice.
    if (from == SampleField::Mark && key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    if (key == Qt::Key_Up) leave(from, NavKey::Up);
    else if (key == Qt::Key_Down) leave(from, NavKey::Down);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter) leave(from, NavKey::Enter);
    else return QDialog::eventFilter(watched, event);
    // A key that is handled here is consumed, so it never reaches the widget itself.
    return true;
}

// On success the dialog closes with accept; otherwise the fields are refreshed and the cursor goes
// to the field the core names.
void SampleChangePanel::applyClicked() {
    toCore();
    if (guardedStep(op_, [&] { return c_.apply(); })) {
        accept();
        return;
    }
    fromCore();
    focusField(c_.focus());
}

void SampleChangePanel::cancelClicked() {
    // This calls QDialog::reject directly rather than the override, which would call back into
    // cancelClicked.
    guardedStep(op_, [&] { c_.cancel(); });
    QDialog::reject();
}

// Escape and closing the window both land here, so the core's cancel runs for them too.
void SampleChangePanel::reject() { cancelClicked(); }

}  // namespace palvorin::gui
