// The user administration page of the settings window.
#include "gui/settings/users_widget.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace palvorin::gui {

using settings::UserField;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Six captions, in the same order as fields_, UserField(i), entry() and table columns 1 to 6.
constexpr const char* kCaptions[] = {"Benutzer",
                                     "Erfassungs-Programm zulassen",
                                     "Verarbeitungs-Programm Status (Nein/Lesen/Schreiben)",
                                     "Zugang Benutzerverwaltung zulassen",
                                     "Verarbeitungs-Programm aktiv",
                                     "Erfassungs-Programm aktiv"};

}  // namespace

UsersWidget::UsersWidget(settings::UserAdministration& users, QWidget* parent) : QWidget(parent), users_(users) {
    setObjectName("BenutzerPanel");
    auto* col = new QVBoxLayout(this);
    // Eight columns: the number, the six field values and a password marker.
    list_ = new QTableWidget(0, 8, this);
    list_->setHorizontalHeaderLabels({"Nr", "Benutzer", "Erfassung", "Verarbeitung", "Benutzerverw.", "aktiv Verarb.",
                                      "aktiv Erfass.", "Passwort"});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table cannot be edited in place; all edits go through the form fields below it.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(list_, 1);
    auto* form = new QFormLayout;
    for (int i = 0; i < 6; ++i) {
        auto* e = new QLineEdit(this);
        fields_[std::size_t(i)] = e;
        form->addRow(QString::fromUtf8(kCaptions[i]), e);
        // Each field is checked when its editing ends (Return or focus loss), with its index cast
        // to UserField.
        connect(e, &QLineEdit::editingFinished, this, [this, i] { fieldLeft(UserField(i)); });
    }
    password_ = new QLineEdit(this);
    repeated_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    repeated_->setEchoMode(QLineEdit::Password);
    form->addRow("Passwort", password_);
    form->addRow("Passwort wiederholen", repeated_);
    col->addLayout(form);
    auto* buttons = new QHBoxLayout;
    new_ = new QPushButton("Neu", this);
    change_ = new QPushButton(QString::fromUtf8("Ändern"), this);
    delete_ = new QPushButton(QString::fromUtf8("Löschen"), this);
    save_ = new QPushButton("Speichern", this);
    cancel_ = new QPushButton("Abbruch", this);
    connect(new_, &QPushButton::clicked, this, &UsersWidget::newClicked);
    connect(change_, &QPushButton::clicked, this, &UsersWidget::changeClicked);
    connect(delete_, &QPushButton::clicked, this, &UsersWidget::deleteClicked);
    connect(save_, &QPushButton::clicked, this, &UsersWidget::saveClicked);
    connect(cancel_, &QPushButton::clicked, this, &UsersWidget::cancelClicked);
    for (auto* b : {new_, change_, delete_, save_, cancel_}) buttons->addWidget(b);
    buttons->addStretch(1);
    col->addLayout(buttons);
    // Start outside editing mode: the form is disabled and empty, and only the row buttons can be
    // used.
    editing(false);
}

void UsersWidget::refresh() {
    const auto& rows = users_.rows();
    list_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& u = rows[std::size_t(r)];
        // The order matches the header labels; the password column only shows "gesetzt" when one
        // is set, never its text.
        const QString values[] = {QString::number(u.nr), q(u.user), q(u.allowErf), q(u.allowTra), q(u.zugang),
                                  q(u.inuseTra), q(u.inuseErf), u.hasPassword ? QStringLiteral("gesetzt") : QString()};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(values[c]);
            // Every cell carries the user number, and changeClicked and deleteClicked read it from
            // column 0 of the current row.
            item->setData(Qt::UserRole, u.nr);
            list_->setItem(r, c, item);
        }
    }
}

// change_ and delete_ are not touched, so they stay enabled in both modes; leaving editing clears
// every input, so the next edit starts empty.
void UsersWidget::editing(bool on) {
    for (auto* e : fields_) e->setEnabled(on);
    password_->setEnabled(on);
    repeated_->setEnabled(on);
    new_->setEnabled(!on);
    save_->setEnabled(on);
    cancel_->setEnabled(on);
    if (!on) {
        for (auto* e : fields_) e->clear();
        password_->clear();
        repeated_->clear();
    }
}

// The password is not part of the entry; saveClicked passes both password fields separately to the
// core.
settings::UserEntry UsersWidget::entry() const {
    settings::UserEntry e;
    e.nr = editedNr_;
    e.user = fields_[0]->text().toStdString();
    e.allowErf = fields_[1]->text().toStdString();
    e.allowTra = fields_[2]->text().toStdString();
    e.zugang = fields_[3]->text().toStdString();
    e.inuseTra = fields_[4]->text().toStdString();
    e.inuseErf = fields_[5]->text().toStdString();
    return e;
}

void UsersWidget::fieldLeft(UserField f) {
    auto* e = fields_[std::size_t(f)];
    // checking_ blocks a nested check while one runs, e.g. when clearing or disabling fields ends
    // another field's editing; disabled fields are never checked.
    if (checking_ || !e->isEnabled()) return;
    checking_ = true;
    // A new row is checked with number 0, a changed row with editedNr_.
    if (!users_.leaveField(f, e->text().toStdString(), newRow_, newRow_ ? 0 : editedNr_)) {
        // A name that exists already: the new row is given up.
        if (f == UserField::User && newRow_ && !e->text().trimmed().isEmpty()) {
            // Only a rejected non-empty user name on a new row discards the row; every other
            // rejection empties the field and sends the focus back to it.
            cancelClicked();
        } else {
            e->clear();
            // Focus is set from a zero-delay timer, after the current event, so the focus change
            // that ended the editing does not undo it.
            QTimer::singleShot(0, e, [e] { e->setFocus(); });
        }
    }
    checking_ = false;
}

void UsersWidget::newClicked() {
    newRow_ = true;
    editedNr_ = 0;
    editing(true);
    // A new user gets J for capture and N for the others; the two "aktiv" fields are disabled, so
    // the N values reach entry() unchanged.
    fields_[1]->setText("J");
    fields_[2]->setText("N");
    fields_[3]->setText("N");
    fields_[4]->setText("N");
    fields_[5]->setText("N");
    fields_[4]->setEnabled(false);
    fields_[5]->setEnabled(false);
    fields_[0]->setFocus();
}

void UsersWidget::changeClicked() {
    const int row = list_->currentRow();
    if (row < 0) return;
    newRow_ = false;
    editedNr_ = list_->item(row, 0)->data(Qt::UserRole).toInt();
    editing(true);
    // Field i takes table column i+1, following the header order.
    for (int i = 0; i < 6; ++i) fields_[std::size_t(i)]->setText(list_->item(row, i + 1)->text());
    fields_[0]->setFocus();
}

void UsersWidget::deleteClicked() {
    const int row = list_->currentRow();
    if (row < 0) return;
    // The list is rebuilt only when the core reports the removal as done.
    if (users_.remove(list_->item(row, 0)->data(Qt::UserRole).toInt())) refresh();
}

void UsersWidget::saveClicked() {
    // A new row counts as saved when create returns a value, a changed row when change returns
    // true; on failure the form stays open with its input.
    const bool ok = newRow_ ? users_.create(entry(), password_->text().toStdString(), repeated_->text().toStdString()).has_value()
                            : users_.change(entry(), password_->text().toStdString(), repeated_->text().toStdString());
    if (!ok) return;
    newRow_ = false;
    editing(false);
    refresh();
}

void UsersWidget::cancelClicked() {
    newRow_ = false;
    editing(false);
}

}  // namespace palvorin::gui
