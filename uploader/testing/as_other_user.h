// Runs a check in a child process as an ordinary user (uid and gid 65534,
// "nobody"), so that file permissions apply even when the tests run as root.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quillon::testing {

// The outcome of check run in a child: its result, or why it could not run.
struct OtherUserRun {
  bool ran = false;
  bool result = false;
  std::string why_not;  // set when ran is false
};

// Forks; the child drops to uid/gid 65534 when it is root (and stays as it is
// when it already is an ordinary user), runs check within seconds_limit
// seconds (SIGALRM ends it otherwise) and exits with its result. The child must
// not need other threads of the parent.
inline OtherUserRun run_as_other_user(const std::function<bool()>& check,
                                      unsigned seconds_limit = 10) {
  OtherUserRun run;
  const pid_t child = ::fork();
  if (child < 0) {
    run.why_not = "fork failed";
    return run;
  }
  if (child == 0) {
    ::alarm(seconds_limit);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                             ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    if (::geteuid() == 0) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    run.why_not = "cannot run as an ordinary user (setuid refused)";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) {
    run.ran = true;
    run.result = WEXITSTATUS(status) == 0;
  } else {
    run.why_not = WIFSIGNALED(status) ? "the check was ended by signal " + std::to_string(WTERMSIG(status))
                                      : "the check ended oddly";
    run.ran = true;  // it ran and failed: report as a failure, not a skip
    run.result = false;
  }
  return run;
}

}  // namespace quillon::testing
