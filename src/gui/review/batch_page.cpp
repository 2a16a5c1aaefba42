// Layout of the tab "Batch".
#include "gui/review/batch_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace palvorin::gui {

// The returned text must equal the full caption of the speed button "SpeedPruefdatum", because the
// constructor stores each speed button's untruncated caption as its handler name.
QString BatchPage::dateShiftHandler() {
    return QStringLiteral("Prüfdatum eines Blocks, nicht eines Kastens manipulieren !!");
}

// Controls are appended to controls_ in build order: the 16 speed buttons of the tool strip first,
// then the 9 buttons below the grid.
BatchPage::BatchPage(QWidget* parent) : QWidget(parent) {
    setObjectName("TabBatch");
    auto* col = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    // Each selection box is created disabled, gets its minimum width and goes into the top row;
    // the lambda returns it so the constructor can keep the pointer.
    auto combo = [this, top](const char* name, int width) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setMinimumWidth(width);
        c->setEnabled(false);
        top->addWidget(c);
        return c;
    };
    crateBox_ = combo("wwDBComboBox1", 120);
    farmBox_ = combo("wwDBComboBox2", 220);
    farmLabel_ = new QLabel(this);
    farmLabel_->setObjectName("BetriebLabel");
    top->addWidget(farmLabel_);
    top->addStretch(1);
    views_ = combo("ComboBox1", 170);
    samples_ = new QLabel(this);
    samples_->setObjectName("AnzahlMKG");
    samples_->setToolTip(QStringLiteral("Anzahl Proben"));
    analyses_ = new QLabel(this);
    analyses_->setObjectName("AnzahlMSC");
    analyses_->setToolTip(QStringLiteral("Anzahl Analysen"));
    crateSize_ = new QLabel(this);
    crateSize_->setObjectName("KastenGroesse");
    crateSize_->setToolTip(QStringLiteral("Kastengröße"));
    // The captions pair with the three counter labels by position, so both lists must keep the
    // same order.
    const char* captions[] = {"Proben", "Analysen", "Kastengröße"};
    int i = 0;
    for (QLabel* l : {samples_, analyses_, crateSize_}) {
        // Each counter gets a plain caption label to its left; only the counter itself gets the
        // frame and the minimum width.
        top->addWidget(new QLabel(QString::fromUtf8(captions[i++]), this));
        l->setMinimumWidth(50);
        l->setFrameShape(QFrame::StyledPanel);
        top->addWidget(l);
    }
    col->addLayout(top);

    // A tool bar of its own: what does not fit goes behind its extension arrow.
    auto* strip = new QToolBar(this);
    strip->setObjectName("ToolStripBatch");
    struct Speed {
        const char* text;
        bool editing;
        const char* name;
    };
    // Of these 16 entries, 10 are editing commands and 6 are not; the 3 whose names start with
    // "SpeedBhv" get the bhv flag.
    const Speed speeds[] = {
        {"Probedaten ändern", true, "SpeedProbedaten"},
        {"MSC-Flasche einfügen", true, "SpeedMscEinfuegen"},
        {"MSC-Flasche ändern", true, "SpeedMscAendern"},
        {"Flasche löschen", true, "SpeedFlascheLoeschen"},
        {"Zeile löschen", true, "SpeedZeileLoeschen"},
        {"MKG-Flaschen aufrücken", true, "SpeedMkgAufruecken"},
        {"MSC-Flaschen aufrücken", true, "SpeedMscAufruecken"},
        {"MSC-Flaschen leeren", true, "SpeedMscLeeren"},
        {"Leerflaschen erzeugen", true, "SpeedLeerflaschen"},
        {"Grenzwerte bestätigen", true, "SpeedGrenzwerte"},
        {"Zusatzfeld(er) anzeigen je Flasche", false, "SpeedZusatzfelder"},
        {"Prüfdatum eines Blocks, nicht eines Kastens manipulieren !!", false, "SpeedPruefdatum"},
        {"Drucken", false, "SpeedDrucken"},
        {"Drucken der BHV1 - Formulare", false, "SpeedBhvDruck"},
        {"bestimmten Drucker für den Formulardruck auswählen", false, "SpeedBhvDrucker"},
        {"Ausgabe der BHV1-Daten in eine Datei", false, "SpeedBhvDatei"},
    };
    for (const auto& s : speeds) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        const QString text = QString::fromUtf8(s.text);
        // Captions longer than 24 characters are cut to 22 plus an ellipsis. For example,
        // "Zusatzfeld(er) anzeigen je Flasche" (34 characters) shows as "Zusatzfeld(er) anzeige…",
        // while "Drucken" stays whole. The full text stays in the tooltip and status tip.
        b->setText(text.size() > 24 ? text.left(22) + "…" : text);
        b->setToolTip(text);
        b->setStatusTip(text);
        // A widget placed in a QToolBar is shown and hidden through the returned action, so the
        // action is kept for later visibility changes.
        QAction* a = strip->addWidget(b);
        // The handler of a speed button is its full caption, not the shortened button text.
        controls_.push_back({b, text, s.editing, a, QString::fromLatin1(s.name).startsWith("SpeedBhv")});
    }
    col->addWidget(strip);

    // grid_ is built as a QLabel here, which is why the static_casts below are valid; a widget
    // stored there later must not be cast this way.
    grid_ = new QLabel(QStringLiteral("Kein Betrieb gewählt."), this);
    grid_->setObjectName("BatchAnzeigeGrid");
    static_cast<QLabel*>(grid_)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(grid_)->setFrameShape(QFrame::StyledPanel);
    grid_->setMinimumSize(400, 200);
    grid_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid_->setStyleSheet("color: gray;");
    grid_->setToolTip(
        QStringLiteral("linke Maustaste: einzelne Markierung -- rechte Maustaste: Gruppenmarkierung unterhalb -- "
                       "mittlere Maustaste: Gruppenmarkierung oberhalb"));
    // A stretch factor of 1 gives the grid all spare vertical space, leaving the two button rows
    // at their natural height.
    col->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    struct Btn {
        const char* text;
        bool editing;
    };
    // The trailing space in "Ändern Flasche " becomes part of the handler "Batch:Ändern Flasche ",
    // so any lookup by that name must match it exactly.
    const Btn btns[] = {{"Ändern Flasche ", true}, {"Löschen MKG", true},   {"Speichern", true},
                        {"Bestätigen", true},      {"Einfügen MSC", true},  {"Löschen MSC", true},
                        {"Aufrücken MSC", true},   {"Wert leeren", true},   {"Drucken", false}};
    for (const auto& b : btns) {
        auto* pb = new QPushButton(QString::fromUtf8(b.text), this);
        pb->setAutoDefault(false);
        // The "Batch:" prefix keeps a bottom button apart from a speed button with the same
        // caption, such as "Drucken" and "Batch:Drucken". Bottom buttons have no tool action and
        // never carry the bhv flag.
        controls_.push_back({pb, "Batch:" + QString::fromUtf8(b.text), b.editing, nullptr, false});
        bottom->addWidget(pb);
    }
    bottom->addStretch(1);
    col->addLayout(bottom);
}

}  // namespace palvorin::gui
