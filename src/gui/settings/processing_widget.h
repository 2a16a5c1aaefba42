#pragma once
// The page "Parameter Verarbeitung": every control writes its column into
// the core's pending edit; the scaled limits, the additional values and the
// list of examination kinds.
#include <QWidget>
#include <QMap>

#include "settings/examination_kinds.h"
#include "settings/processing_params.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace palvorin::gui {

class ProcessingWidget : public QWidget {
    Q_OBJECT
public:
    ProcessingWidget(settings::ProcessingParameters& params, settings::ExaminationKinds& kinds, QWidget* parent = nullptr);
    void refresh();

    // Controls by column name (tests).
    QCheckBox* box(const QString& column) const { return boxes_.value(column); }
    QLineEdit* field(const QString& column) const { return fields_.value(column); }
    QComboBox* batchKind() const { return batchKind_; }
    QComboBox* keyKind() const { return keyKind_; }
    QTableWidget* kinds() const { return kinds_; }
    void saveClicked();
    void cancelClicked();
    // The title "Code": the editable list; "S&chließen" returns.
    void showEditableKinds(bool editable);

private:
    void fieldLeft(const QString& column);
    void fillKinds();

    settings::ProcessingParameters& p_;
    settings::ExaminationKinds& kinds_core_;
    QMap<QString, QCheckBox*> boxes_;
    QMap<QString, QLineEdit*> fields_;
    QComboBox *batchKind_, *keyKind_;
    QTableWidget* kinds_;
    QPushButton* closeKinds_;
    QLabel* free_;
    bool editableKinds_ = false;
    bool filling_ = false;
};

}  // namespace palvorin::gui
