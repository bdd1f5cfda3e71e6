// The routines that run once when the program ends, and the end itself.
#pragma once

namespace quillon {

// Adds routine to the routines run by end_program, in the order of
// registration; registering a routine again has no effect. Safe from any
// thread.
void register_exit_routine(void (*routine)());

// Runs the registered exit routines once each, in order, and ends the process
// with code at once, without running static destructors: detached workers may
// still be running and using them. A second call (from a routine) skips the
// routines and ends the process.
[[noreturn]] void end_program(int code);

}  // namespace quillon
