// Start-up and end of the program: the process-wide drop target, the exit
// routine and the order in which the window comes up and goes away.
#pragma once

#include "shell/exit_routines.h"
#include "shell/file_drop_target.h"
#include "shell/main_window.h"

namespace quillon {

// The process's one drop target: created detached by start_up, attached to the
// main window when it is created, destroyed by release_at_exit.
extern FileDropTarget* drop_target;

// Runs once when the program ends: empties cookie_jar and destroys
// drop_target (which detaches it from the window). cookie_jar itself is never
// destroyed, since workers may still be using it.
void release_at_exit();

// With the QApplication made: installs Qt's Chinese texts for its dialogs,
// prepares the HTTP layer, creates drop_target,
// registers release_at_exit, and creates and shows the main window (loading
// its fields from settings_path). The window is never destroyed.
MainWindow* start_up(FileChooser& file_chooser, const Text& settings_path);

// The whole program: start-up, the message loop until the main window is
// closed, then end_program.
[[noreturn]] void run_program();

}  // namespace quillon
