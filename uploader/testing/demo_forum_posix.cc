// The demo forum's platform part on POSIX systems: SIGINT and SIGTERM, taken
// with sigwait.
#include <pthread.h>
#include <signal.h>

#include <csignal>

#include "uploader/testing/demo_forum_platform.h"

namespace quillon::testing {
namespace {

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

std::vector<std::filesystem::path> program_arguments(int argc, char** argv) {
  std::vector<std::filesystem::path> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void prepare_for_stop() {
  // Block the stop signals before the server starts its threads, so that they
  // inherit the mask and only sigwait below receives them. A shell starts
  // background jobs with SIGINT ignored, and an ignored signal never reaches
  // sigwait, so both get their default action back first.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void wait_for_stop() {
  const sigset_t signals = stop_signals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace quillon::testing
