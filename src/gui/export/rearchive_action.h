#pragma once
// "&Rearchivierung" in the detail of "Adress-Info": the core copies the
// farm's input files back; when the operator wants them imported, the
// window closes and the main window's import command runs.
#include <functional>

#include "foundation/context.h"

namespace palvorin::gui {

class AddressInfoWindow;
class THauptForm;

void bindRearchive(AddressInfoWindow& info, THauptForm& window, std::function<foundation::Context*()> context);

}  // namespace palvorin::gui
