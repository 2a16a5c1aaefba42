#pragma once
// Binds the view tools of the tool strip to the core's quick filters: F1 to
// F4 with the value panel, "&0", the status buttons, the column switch "&V"
// and "Rückgängig" "&Z". The quick filter in force shows as a pressed button.
#include <QObject>
#include <functional>

#include "foundation/context.h"
#include "processing/quick_filters.h"

namespace palvorin::gui {

class THauptForm;
class OverviewView;

class FilterFaces : public QObject {
    Q_OBJECT
public:
    // context: the logged-in station's context, null before the login.
    FilterFaces(THauptForm& window, OverviewView& view, processing::QuickFilters& filters,
                std::function<foundation::Context*()> context);

    // Asks for a value (the value panel by default; tests answer it).
    std::function<QString(const QString& prompt)> askValue;

    void quickFilter(int n);

private:
    void showPressed();
    void hints();

    THauptForm& window_;
    OverviewView& view_;
    processing::QuickFilters& filters_;
    std::function<foundation::Context*()> context_;
};

}  // namespace palvorin::gui
