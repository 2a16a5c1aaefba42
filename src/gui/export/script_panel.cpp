// The script panel shown while the export waits for a site script.
#include "gui/export/script_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace palvorin::gui {

ScriptPanel::ScriptPanel(QWidget* mainWindow) : QFrame(mainWindow, Qt::Tool) {
    setObjectName("ScriptPanel");
    setWindowTitle(QStringLiteral("Datenexport"));
    // While the export waits, only this panel takes input.
    setWindowModality(Qt::ApplicationModal);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(QStringLiteral("Script wird ausgeführt"), this);
    QFont f = caption_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    caption_->setFont(f);
    caption_->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption_);
    name_ = new QLabel(this);
    name_->setObjectName("ScriptName");
    name_->setAlignment(Qt::AlignCenter);
    layout->addWidget(name_);
    cancel_ = new QPushButton(QStringLiteral("Warten abbrechen"), this);
    cancel_->setObjectName("ScriptCancel");
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    layout->addWidget(cancel_, 0, Qt::AlignCenter);
    hide();
}

void ScriptPanel::scriptStarted(std::string_view name) {
    cancelled_ = false;
    name_->setText(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (QWidget* p = parentWidget()) {
        adjustSize();
        move(p->geometry().center() - rect().center());
    }
    show();
    raise();
    QCoreApplication::processEvents();
}

bool ScriptPanel::scriptWaiting(std::string_view name, long passes) {
    if (!name.empty()) name_->setText(QString::fromUtf8(name.data(), qsizetype(name.size())));
    // The caption alternates between lime and red while the script runs.
    caption_->setStyleSheet((passes / 5) % 2 ? "color: red;" : "color: lime;");
    // Paint, and take the click on the cancel button.
    QCoreApplication::processEvents();
    return cancelled_;
}

void ScriptPanel::scriptEnded() {
    hide();
    caption_->setStyleSheet({});
}

QString ScriptPanel::captionText() const { return caption_->text(); }
QString ScriptPanel::nameText() const { return name_->text(); }

}  // namespace palvorin::gui
