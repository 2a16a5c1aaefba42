/*
 * Builds the about dialog: the product name, a version line made from the foundation's version
 * constant, a description line, and an OK button that accepts. The static version and comment
 * texts are also used by the main window's start panel.
 */
#include "gui/mainwindow/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/startup.h"

namespace palvorin::gui {

QString TAboutBox::versionCaption() { return QStringLiteral("Version"); }
// The caption, one space, then the version constant read as Latin-1.
QString TAboutBox::versionLine() { return versionCaption() + " " + QString::fromLatin1(foundation::kVersion); }
QString TAboutBox::comment() { return QStringLiteral("Verarbeitung der Milchkontroll-Proben und Analysen"); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(QStringLiteral("<b>Palvorin</b> – Laborverarbeitung"), this);
    product->setObjectName("ProductName");
    auto* version = new QLabel(versionLine(), this);
    version->setObjectName("Version");
    auto* text = new QLabel(comment(), this);
    text->setObjectName("Comments");
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace palvorin::gui
