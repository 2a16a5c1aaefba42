#pragma once
// The page "Parameter Erfassung": the check boxes of the flag string, the
// defaults of the capture program and the mandatory boxes.
#include <QWidget>
#include <array>

#include "settings/settings.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace palvorin::gui {

class CaptureWidget : public QWidget {
    Q_OBJECT
public:
    CaptureWidget(settings::Settings& core, QWidget* parent = nullptr);
    void refresh();

    QCheckBox* flag(int position) const { return flags_[std::size_t(position - 1)]; }
    QCheckBox* mandatory(int n) const { return mandatory_[std::size_t(n - 1)]; }
    QLineEdit* text(int n) const { return texts_[std::size_t(n - 1)]; }
    void saveClicked();
    void cancelClicked();

private:
    settings::Settings& core_;
    std::array<QCheckBox*, 6> flags_{};
    QCheckBox *rotation_, *pmDate_;
    std::array<QLineEdit*, 8> texts_{}, feld_{};
    std::array<QCheckBox*, 8> mandatory_{};
    QLineEdit *bic_, *nat_, *lc_;
    QRadioButton *coverDate_, *coverPeriod_, *earTag_, *bic2_;
    bool filling_ = false;
};

}  // namespace palvorin::gui
