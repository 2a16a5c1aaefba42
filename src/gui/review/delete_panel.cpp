// The delete panel's widgets bound to the core.
#include "gui/review/delete_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

// The three boxes mirror the core's boxes. fromCore sets their first state, and focus starts on
// "MKG" when it is enabled, otherwise on "MSC".
DeletePanel::DeletePanel(review::BatchDelete& del, QWidget* parent) : QDialog(parent), d_(del) {
    setObjectName("LoeschenPanel");
    setWindowTitle(QStringLiteral("Löschen Batches"));
    setModal(true);
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromStdString(d_.title()), this);
    title->setObjectName("LoeschenTitel");
    col->addWidget(title);
    mkg_ = new QCheckBox(QStringLiteral("MKG"), this);
    mkg_->setObjectName("MKG");
    msc_ = new QCheckBox(QStringLiteral("MSC"), this);
    msc_->setObjectName("MSC");
    all_ = new QCheckBox(QStringLiteral("Alle Batches des Betriebes"), this);
    all_->setObjectName("AlleBatches");
    for (QCheckBox* b : {mkg_, msc_, all_}) col->addWidget(b);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName("OK");
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName("Abbrechen");
    for (QPushButton* b : {ok_, cancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    col->addLayout(buttons);

    // Each box passes its new state to the matching core member, then all three boxes are
    // reloaded, because one click can change the other boxes' checked or enabled state.
    auto bind = [this](QCheckBox* box, void (review::BatchDelete::*click)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, click](bool on) {
            // fromCore's setChecked emits toggled; this guard stops that echo from being fed back
            // to the core.
            if (syncing_) return;
            (d_.*click)(on);
            fromCore();
        });
    };
    bind(mkg_, &review::BatchDelete::clickMkg);
    bind(msc_, &review::BatchDelete::clickMsc);
    bind(all_, &review::BatchDelete::clickAll);
    connect(ok_, &QPushButton::clicked, this, &DeletePanel::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &DeletePanel::cancelClicked);
    fromCore();
    if (mkg_->isEnabled())
        mkg_->setFocus();
    else
        msc_->setFocus();
}

void DeletePanel::fromCore() {
    syncing_ = true;
    // Each widget is paired with its core box, and both the checked and the enabled flags are
    // copied.
    const std::pair<QCheckBox*, const review::CheckBox*> boxes[] = {{mkg_, &d_.mkg()}, {msc_, &d_.msc()}, {all_, &d_.all()}};
    for (const auto& [w, b] : boxes) {
        w->setChecked(b->checked);
        w->setEnabled(b->enabled);
    }
    syncing_ = false;
}

void DeletePanel::okClicked() {
    // Only the core's Closed result closes the dialog. Any other result keeps the panel open and
    // shows the core's updated boxes.
    if (d_.ok() == review::PanelResult::Closed) {
        accept();
        return;
    }
    fromCore();
}

// This calls QDialog::reject directly, because the reject override leads back here.
void DeletePanel::cancelClicked() {
    d_.cancel();
    QDialog::reject();
}

// Escape and the window's close are routed to the same cancel as the button.
void DeletePanel::reject() { cancelClicked(); }

}  // namespace palvorin::gui
