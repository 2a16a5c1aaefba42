#pragma once
// The contents of the tab "Batch": the two selection boxes and the view
// selector with the counters, the tool strip of the display commands, the
// sample grid and the buttons below it. The frame binds the controls.
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;

namespace palvorin::gui {

class BatchPage : public QWidget {
    Q_OBJECT
public:
    struct Control {
        QAbstractButton* button;
        QString handler;
        bool editing;         // hidden from readers
        QAction* toolAction;  // the strip's action of a speed button, else null
        bool bhv;             // shown only for farms with BHV mark "B"
    };

    explicit BatchPage(QWidget* parent = nullptr);

    const std::vector<Control>& controls() const { return controls_; }
    QComboBox* crateBox() const { return crateBox_; }      // wwDBComboBox1
    QComboBox* farmBox() const { return farmBox_; }        // wwDBComboBox2
    QComboBox* viewSelector() const { return views_; }     // ComboBox1
    QLabel* farmLabel() const { return farmLabel_; }
    QLabel* sampleCounter() const { return samples_; }
    QLabel* analysisCounter() const { return analyses_; }
    QLabel* crateSizeLabel() const { return crateSize_; }
    // The grid's place until the window puts the sample grid there.
    QWidget* gridPlaceholder() const { return grid_; }

    // Handler name of the date shift ("Prüfdatum MKG-Seite ändern").
    static QString dateShiftHandler();

private:
    std::vector<Control> controls_;
    QComboBox *crateBox_, *farmBox_, *views_;
    QLabel *farmLabel_, *samples_, *analyses_, *crateSize_;
    QWidget* grid_;
};

}  // namespace palvorin::gui
