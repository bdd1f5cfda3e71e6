// Start-up and end of the Windows program.
#pragma once

namespace quillon {

// Runs once when the program ends: empties cookie_jar (which is itself never
// destroyed, since workers may still be using it) and destroys drop_target.
void release_at_exit();

// The whole program: the common controls, the HTTP layer, the exit routine,
// the main window (created, handle_created run, shown), the message loop until
// the window is closed, then end_program, which does not wait for workers.
[[noreturn]] void run_program();

}  // namespace quillon
