/*
 * Keeps a process-wide list of exit callbacks under a mutex and runs them from end_program before
 * an immediate _Exit. The list and its mutex are heap objects that are never freed, so they stay
 * usable even after static destruction has begun.
 */
#include "shell/exit_routines.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace quillon {
namespace {

std::mutex& routines_mutex() {
  static auto* mutex = new std::mutex;  // never destroyed
  return *mutex;
}

std::vector<void (*)()>& exit_routines() {
  static auto* routines = new std::vector<void (*)()>;  // never destroyed
  return *routines;
}

std::atomic<bool> ending{false};

}  // namespace

void register_exit_routine(void (*routine)()) {
  std::lock_guard lock(routines_mutex());
  auto& routines = exit_routines();
  for (void (*known)() : routines) {
    if (known == routine) return;
  }
  routines.push_back(routine);
}

void end_program(int code) {
  if (!ending.exchange(true)) {
    std::vector<void (*)()> routines;
    {
      std::lock_guard lock(routines_mutex());
      // The list is copied under the lock and run outside it, so a routine that registers another
      // routine does not deadlock on the non-recursive mutex.
      routines = exit_routines();
    }
    for (void (*routine)() : routines) routine();
  }
  std::_Exit(code);
}

}  // namespace quillon
