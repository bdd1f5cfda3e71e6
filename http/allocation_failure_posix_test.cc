// The libcurl request object when memory runs out: with the address space too
// small for a large reply, the exchange fails and the process goes on. POSIX
// only (a child process with a lowered address-space limit).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/testing/process_status.h"
#include "http/testing/scripted_server.h"
#include "http/web_request.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLON_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLON_SANITIZED 1
#endif
#endif

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::kFillerBlock;
using testing::ScriptedConnection;
using testing::ScriptedServer;
using testing::status_mib;
using testing::write_forever;
using Clock = std::chrono::steady_clock;

#ifndef QUILLON_SANITIZED
// Runs body in a child process and returns its exit status; the child is
// killed when it has not ended within the bound.
int run_in_child(const std::function<int()>& body, std::chrono::seconds bound) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  if (child < 0) return -1;
  int status = 0;
  const auto give_up = Clock::now() + bound;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > give_up) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(20ms);
  }
  return status;
}
#endif

// With the address space too small for a reply of the ceiling's size, the
// allocation fails inside libcurl's write callback; the exchange fails and the
// process goes on.
TEST(HostileServer, AllocationFailureEndsOnlyTheExchange) {
#ifdef QUILLON_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit left for the test";
#else
  ScriptedServer server([](ScriptedConnection& c) {
    if (!c.read_head().empty() && c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) write_forever(c, kFillerBlock);
  });
  const std::string url = server.base_url() + "/";
  const int status = run_in_child(
      [&url] {
        // Room for a few MiB more than now, far less than the ceiling.
        const double mapped_mib = status_mib("VmSize:");
        if (mapped_mib <= 0) return 3;
        const auto limit = static_cast<rlim_t>((mapped_mib + 24) * 1024 * 1024);
        rlimit address_space{limit, limit};
        if (::setrlimit(RLIMIT_AS, &address_space) != 0) return 4;
        const WebReply reply = web_request({.url = Text(url), .timeout_seconds = 30});
        return reply.status == 0 && reply.body.empty() && reply.failure == ExchangeFailure::kOther ? 0 : 1;
      },
      30s);
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : -1)
                                 << " (status " << status << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace quillon
