#pragma once
// Where the subsystems hand their commands to the start-up and the window.
namespace palvorin::foundation {
class Startup;
}
namespace palvorin::gui {
class THauptForm;
}

namespace palvorin::app {

// Registers the commands of every subsystem built into the program: the
// start-up hooks (automatic import/export, overview) and, when a window
// exists, its handlers and grids. window is null in the unattended modes.
void wireCommands(foundation::Startup& startup, gui::THauptForm* window);

// At the very end of the process (single-instance lock released): starts
// the program replacement of a live update when one was prepared.
void runExitActions();

}  // namespace palvorin::app
