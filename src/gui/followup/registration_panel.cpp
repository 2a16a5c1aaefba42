// The registration panel of follow-up controls and BHV1 testing.
#include "gui/followup/registration_panel.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace palvorin::gui {

using followup::Check;

// reg_ gets the same context and kind. The event filter is installed on the three fields and
// "Abbrechen", so this panel handles Enter, Up and focus loss there.
RegistrationPanel::RegistrationPanel(foundation::Context& ctx, followup::Kind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind), reg_(ctx, kind) {
    setObjectName(kind == followup::Kind::FollowUp ? "NachkontrollePanel" : "BhvAnmeldungPanel");
    setWindowTitle(QString::fromUtf8(kind == followup::Kind::FollowUp ? "Anmelden eines Betriebes zur Nachkontrolle"
                                                                      : "Anmelden eines Betriebes zur BHV Prüfung"));
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    schart_ = new QLineEdit(this);
    number_ = new QLineEdit(this);
    ae_ = new QLineEdit(this);
    ae_->setMaxLength(2);
    form->addRow("Schl-Art", schart_);
    form->addRow("Betriebs-Nr.", number_);
    form->addRow("AE", ae_);
    col->addLayout(form);
    name_ = new QLabel(this);
    col->addWidget(name_);
    list_ = new QListWidget(this);
    list_->hide();
    col->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    register_ = new QPushButton("Anmelden", this);
    cancel_ = new QPushButton("Abbrechen", this);
    // Neither button becomes the dialog's default, so Enter reaches the fields' own handling
    // instead of clicking "Anmelden".
    register_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addWidget(register_);
    buttons->addWidget(cancel_);
    col->addLayout(buttons);
    connect(register_, &QPushButton::clicked, this, &RegistrationPanel::registerClicked);
    connect(cancel_, &QPushButton::clicked, this, &RegistrationPanel::cancelClicked);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { candidateChosen(list_->row(item)); });
    for (QWidget* w : std::initializer_list<QWidget*>{schart_, number_, ae_, cancel_}) w->installEventFilter(this);
}

void RegistrationPanel::open() {
    clearAll();
    schart_->setText(QString::fromStdString(reg_.presetKeyKind()));
    show();
    raise();
    focus(number_);
}

// Focus is set now and once more after pending events. Any focus change still queued by the
// current event, such as the field being left, then cannot win over it.
void RegistrationPanel::focus(QWidget* w) {
    w->setFocus();
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

// Enter moves from "Schl-Art" to the number and checks the number or the AE. Up steps back one
// field. Up from "Abbrechen" goes to AE and clears skipAeOnce_, so leaving AE again is checked.
bool RegistrationPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == schart_ && enter) {
            focus(number_);
            return true;
        }
        if (watched == number_ && enter) {
            checkNumber();
            return true;
        }
        if (watched == ae_ && enter) {
            checkAe();
            return true;
        }
        if (key == Qt::Key_Up) {
            if (watched == number_) focus(schart_);
            if (watched == ae_) focus(number_);
            if (watched == cancel_) {
                skipAeOnce_ = false;
                focus(ae_);
            }
            // Up is swallowed everywhere but in "Schl-Art", where the field gets it.
            return watched != schart_;
        }
    }
    // The check is posted, not run at once, so it starts after the focus has moved. It is dropped
    // if the panel was hidden meanwhile, for example by "Abbrechen".
    if (event->type() == QEvent::FocusOut && !checking_) {
        // Leaving a field checks it, unless the focus went to "Schl-Art",
        // "Abbrechen" or the candidate list.
        QWidget* to = QApplication::focusWidget();
        if (watched == number_ && to != schart_ && to != cancel_) QTimer::singleShot(0, this, [this] {
            if (isVisible()) checkNumber();
        });
        if (watched == ae_ && to != list_ && to != cancel_) QTimer::singleShot(0, this, [this] {
            if (isVisible()) checkAe();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void RegistrationPanel::apply(const followup::CheckResult& r) {
    // The number is always written back from the result, as the core returned it.
    number_->setText(QString::fromStdString(r.number));
    switch (r.outcome) {
    case Check::OneFarm:
    case Check::OpenFollowUp:
        ae_->setText(QString::fromStdString(r.ae));
        ae_->setStyleSheet({});
        name_->setText(QString::fromStdString(r.kurzbez));
        list_->hide();
        // BHV1 leaves the focus where it is.
        if (kind_ == followup::Kind::FollowUp) focus(r.outcome == Check::OneFarm ? static_cast<QWidget*>(register_) : cancel_);
        break;
    case Check::SeveralFarms:
        list_->clear();
        for (const auto& c : r.candidates)
            list_->addItem(QString::fromStdString(c.kurzbez + "  " + c.bs + " / " + c.ae));
        list_->show();
        ae_->clear();
        ae_->setStyleSheet("background: yellow;");
        // Moving the focus to AE makes the number field lose it. The skip stops that focus loss
        // from checking the number again, which would hide the list just shown.
        skipNumberOnce_ = true;
        focus(ae_);
        break;
    case Check::Retry: focus(number_); break;
    // The core ended the registration, so the panel resets and hides as if "Abbrechen" were
    // clicked.
    case Check::Cancelled: cancelClicked(); break;
    case Check::WrongAe:
        ae_->clear();
        ae_->setStyleSheet("background: yellow;");
        focus(ae_);
        break;
    }
}

void RegistrationPanel::checkNumber() {
    // checking_ prevents re-entry. apply() moves the focus and so fires focus-out events; while
    // the flag is set these queue no checks, and direct calls return at once.
    if (checking_) return;
    if (skipNumberOnce_) {
        skipNumberOnce_ = false;
        return;
    }
    checking_ = true;
    list_->hide();
    apply(reg_.checkNumber(schart_->text().toStdString(), number_->text().toStdString(), ae_->text().toStdString()));
    checking_ = false;
}

void RegistrationPanel::checkAe() {
    if (checking_) return;
    if (skipAeOnce_) {
        skipAeOnce_ = false;
        return;
    }
    checking_ = true;
    // padded is true only when no candidate list was showing before this check.
    const bool padded = !list_->isVisible();
    list_->hide();
    // With the focus on "Abbrechen", the AE is not checked.
    if (!cancel_->hasFocus()) {
        const auto r = reg_.checkAe(schart_->text().toStdString(), number_->text().toStdString(),
                                    ae_->text().toStdString(), padded);
        apply(r);
        // The focus leaves "AE" now: that is no new check.
        skipAeOnce_ = r.outcome != Check::WrongAe;
    }
    checking_ = false;
}

// A negative row means no item and is ignored. The skip is set because apply() may take the focus
// out of AE, and that is no new AE check.
void RegistrationPanel::candidateChosen(int row) {
    if (row < 0) return;
    checking_ = true;
    list_->hide();
    apply(reg_.takeCandidate(schart_->text().toStdString(), number_->text().toStdString(), std::size_t(row)));
    skipAeOnce_ = true;
    checking_ = false;
}

void RegistrationPanel::registerClicked() {
    // The core's answer is not looked at: the panel always clears and hides. checking_ keeps the
    // focus loss caused by hiding from queueing checks.
    checking_ = true;
    reg_.registerFarm(number_->text().toStdString(), ae_->text().toStdString());
    clearAll();
    hide();
    checking_ = false;
}

void RegistrationPanel::cancelClicked() {
    checking_ = true;
    reg_.reset();
    clearAll();
    hide();
    checking_ = false;
}

void RegistrationPanel::clearAll() {
    schart_->clear();
    number_->clear();
    ae_->clear();
    ae_->setStyleSheet({});
    name_->clear();
    list_->clear();
    list_->hide();
    // Both skips are cleared, so the next opening starts with every check active.
    skipNumberOnce_ = skipAeOnce_ = false;
}

}  // namespace palvorin::gui
