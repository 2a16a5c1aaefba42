#pragma once
// The about box ("&Info...").
#include <QDialog>

namespace palvorin::gui {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    static QString versionCaption();  // "Version"
    static QString versionLine();     // "Version 1.09.025"
    static QString comment();
};

}  // namespace palvorin::gui
