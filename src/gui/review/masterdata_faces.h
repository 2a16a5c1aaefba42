#pragma once
// Binds the farm master data to the window: the tab "Stamm" with its record
// view and "Speichern", and the window "Adress-Info" behind "&O",
// "&Adress - Info" and the menu entry.
#include <QObject>
#include <functional>
#include <memory>

#include "foundation/context.h"
#include "review/masterdata.h"
#include "review/review.h"

namespace palvorin::gui {

class THauptForm;
class MasterRecordView;
class AddressInfoWindow;

class MasterDataFaces : public QObject {
    Q_OBJECT
public:
    MasterDataFaces(THauptForm& window, review::Review& review, std::function<foundation::Context*()> context);
    ~MasterDataFaces() override;

    MasterRecordView* stammView() const { return stamm_; }
    review::MasterDataTab& tab() { return tab_; }

    // Before "Adress-Info" is shown (re-archiving binds its button here).
    std::function<void(AddressInfoWindow&)> prepareInfoWindow;
    // How the window is shown: modal by default; tests drive it themselves.
    std::function<void(AddressInfoWindow&)> showInfoWindow;

    void openAddressInfo();
    void save();

private:
    bool enter(foundation::Context& ctx);

    THauptForm& window_;
    review::Review& review_;
    std::function<foundation::Context*()> context_;
    review::MasterDataTab tab_;
    MasterRecordView* stamm_;
};

}  // namespace palvorin::gui
