// The capture parameters page of the settings window.
#include "gui/settings/capture_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace palvorin::gui {

namespace {
// Converts a std::string to QString through QString::fromStdString, which reads the bytes as
// UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Only builds the controls and wires them to core_.capture; the controls stay empty until
// refresh() is called. The Settings object is held by reference, so it must outlive the widget.
CaptureWidget::CaptureWidget(settings::Settings& core, QWidget* parent) : QWidget(parent), core_(core) {
    setObjectName("ParameterErfassungPanel");
    auto& c = core_.capture;
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    const char* captions[] = {"Probenehmer", "Melkzeit Beginn - wenn nicht alternierende Kontrolle", "Melkzeit Ende",
                              "Melkzeit Ende abends", "Datum für Trocken / Amme / Abgang",
                              "Zusätzliches Teilgemelk bei Nachkontrolle"};
    // Box index i stands for flag position i + 1 in the flag string. For example, box 0
    // "Probenehmer" is position 1 and box 5 is position 6.
    for (int i = 0; i < 6; ++i) {
        flags_[std::size_t(i)] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        left->addWidget(flags_[std::size_t(i)]);
        // The handler listens to clicked, not toggled. clicked fires only on user action and not
        // on setChecked in refresh(), so no filling_ guard is needed. The refresh() after each
        // change updates the enabled state that depends on other flags.
        connect(flags_[std::size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) {
            core_.capture.setFlag(i + 1, on);
            refresh();
        });
    }
    rotation_ = new QCheckBox(QStringLiteral("Rotation Kennzeichen Melkzeit"), this);
    pmDate_ = new QCheckBox(QString::fromUtf8("PM-Datum gegen Prüfungszeitraum"), this);
    // Rotation and PM date go through their own setters. No refresh() follows, because refresh()
    // derives no other control's state from them.
    connect(rotation_, &QCheckBox::clicked, this, [this](bool on) { core_.capture.setRotation(on); });
    connect(pmDate_, &QCheckBox::clicked, this, [this](bool on) { core_.capture.setPmDate(on); });
    left->addWidget(rotation_);
    left->addWidget(pmDate_);
    auto* cover = new QGroupBox(QStringLiteral("Bedeckung"), this);
    auto* cl = new QHBoxLayout(cover);
    coverDate_ = new QRadioButton(QStringLiteral("Deckdatum"), cover);
    coverPeriod_ = new QRadioButton(QStringLiteral("Deckzeitraum"), cover);
    cl->addWidget(coverDate_);
    cl->addWidget(coverPeriod_);
    // toggled also fires when refresh() calls setChecked, so filling_ keeps refresh from writing
    // back. Only coverPeriod_ is connected. The two radio buttons share a parent and are
    // auto-exclusive, so checking coverDate_ unchecks coverPeriod_ and stores "0".
    connect(coverPeriod_, &QRadioButton::toggled, this, [this](bool on) {
        if (!filling_) core_.capture.set("Bedeck", on ? "1" : "0");
    });
    auto* ident = new QGroupBox(QStringLiteral("BIC / OMA"), this);
    auto* il = new QHBoxLayout(ident);
    earTag_ = new QRadioButton(QStringLiteral("Ohrmarke"), ident);
    bic2_ = new QRadioButton(QStringLiteral("BIC"), ident);
    il->addWidget(earTag_);
    il->addWidget(bic2_);
    // Same scheme as "Bedeck": bic2_ alone writes "1" or "0" to "BicOma", and earTag_ works
    // through exclusivity.
    connect(bic2_, &QRadioButton::toggled, this, [this](bool on) {
        if (!filling_) core_.capture.set("BicOma", on ? "1" : "0");
    });
    left->addWidget(cover);
    left->addWidget(ident);
    auto* form = new QFormLayout;
    bic_ = new QLineEdit(this);
    nat_ = new QLineEdit(this);
    lc_ = new QLineEdit(this);
    form->addRow("BIC", bic_);
    form->addRow("Nation", nat_);
    form->addRow(QString::fromUtf8("Länderkennung"), lc_);
    // Each edit is written to its own column: BIC, NAT or LC. The init-captures copy the loop's
    // pointer and column name into each lambda. editingFinished fires on Enter or when focus
    // leaves the edit.
    for (auto [e, column] : {std::pair{bic_, "BIC"}, {nat_, "NAT"}, {lc_, "LC"}})
        connect(e, &QLineEdit::editingFinished, this, [this, e = e, column = column] {
            if (!filling_) core_.capture.set(column, e->text().toStdString());
        });
    left->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QString::fromUtf8("Übernehmen"), this);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(save, &QPushButton::clicked, this, &CaptureWidget::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &CaptureWidget::cancelClicked);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    left->addLayout(buttons);
    left->addStretch(1);
    top->addLayout(left, 1);

    auto* defaults = new QGroupBox(QStringLiteral("Vorbelegung"), this);
    auto* g = new QGridLayout(defaults);
    g->addWidget(new QLabel(QStringLiteral("Text"), defaults), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Feld"), defaults), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Pflicht"), defaults), 0, 2);
    // Grid row 0 holds the headers, so default n sits in grid row n and array index n - 1. For
    // example, n = 3 uses texts_[2] and the columns "Text3" and "Feld3".
    for (int n = 1; n <= 8; ++n) {
        const std::size_t i = std::size_t(n - 1);
        texts_[i] = new QLineEdit(defaults);
        feld_[i] = new QLineEdit(defaults);
        mandatory_[i] = new QCheckBox(defaults);
        g->addWidget(texts_[i], n, 0);
        g->addWidget(feld_[i], n, 1);
        g->addWidget(mandatory_[i], n, 2);
        const std::string nr = std::to_string(n);
        // The filling_ guard matters because refresh() sets these texts itself.
        connect(texts_[i], &QLineEdit::editingFinished, this, [this, i, nr] {
            if (!filling_) core_.capture.set("Text" + nr, texts_[i]->text().toStdString());
        });
        connect(feld_[i], &QLineEdit::editingFinished, this, [this, i, nr] {
            if (!filling_) core_.capture.set("Feld" + nr, feld_[i]->text().toStdString());
        });
        // setMandatory takes the 1-based number. refresh() then reads the stored "check" + n back,
        // so the box shows what the core kept.
        connect(mandatory_[i], &QCheckBox::clicked, this, [this, n](bool on) {
            core_.capture.setMandatory(n, on);
            refresh();
        });
    }
    top->addWidget(defaults, 1);
    (void)c;
}

// Sets filling_ while it writes every control from core_.capture, which silences the toggled and
// editingFinished handlers. It clears filling_ at the end.
void CaptureWidget::refresh() {
    filling_ = true;
    auto& c = core_.capture;
    // Flag positions 1..6 are filled into array slots 0..5.
    for (int i = 1; i <= 6; ++i) flags_[std::size_t(i - 1)]->setChecked(c.flag(i));
    // "Melkzeit Ende" only with "Melkzeit Beginn".
    flags_[2]->setEnabled(c.flag(2));
    // Only the exact value "1" checks the box; any other stored text leaves it unchecked.
    rotation_->setChecked(c.value("RotKZ") == "1");
    pmDate_->setChecked(c.value("PruefPM") == "1");
    (c.value("Bedeck") == "1" ? coverPeriod_ : coverDate_)->setChecked(true);
    (c.value("BicOma") == "1" ? bic2_ : earTag_)->setChecked(true);
    bic_->setText(q(c.value("BIC")));
    nat_->setText(q(c.value("NAT")));
    lc_->setText(q(c.value("LC")));
    for (int n = 1; n <= 8; ++n) {
        const std::size_t i = std::size_t(n - 1);
        const std::string nr = std::to_string(n);
        texts_[i]->setText(q(c.value("Text" + nr)));
        feld_[i]->setText(q(c.value("Feld" + nr)));
        // The mandatory boxes read the "check" + n columns, for example "check8" for the last row.
        mandatory_[i]->setChecked(c.value("check" + nr) == "1");
    }
    filling_ = false;
}

// Saves through the Settings object, then re-reads so the page shows the saved state.
void CaptureWidget::saveClicked() {
    core_.saveCapture();
    refresh();
}

// After cancel() the page re-reads whatever the capture settings now hold, so the controls match
// them again.
void CaptureWidget::cancelClicked() {
    core_.capture.cancel();
    refresh();
}

}  // namespace palvorin::gui
