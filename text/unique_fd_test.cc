#include "text/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

namespace quillon {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItOwnsExactlyOnce) {
  int raw = -1;
  {
    UniqueFd fd(open_null());
    raw = fd.get();
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  // A move hands the descriptor over; only the new owner closes it.
  UniqueFd first(open_null());
  raw = first.get();
  UniqueFd second(std::move(first));
  EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  EXPECT_EQ(second.get(), raw);
  UniqueFd third;
  third = std::move(second);
  EXPECT_EQ(third.get(), raw);
  EXPECT_TRUE(is_open(raw));

  // Assigning over a held descriptor closes the old one (the new one was
  // opened first, so it has another number).
  const int replaced = third.get();
  third = UniqueFd(open_null());
  EXPECT_NE(third.get(), replaced);
  EXPECT_FALSE(is_open(replaced));

  // release gives it up unclosed; reset closes it and reports close's result.
  const int released = third.release();
  EXPECT_FALSE(third.valid());
  EXPECT_TRUE(is_open(released));
  UniqueFd again(released);
  EXPECT_EQ(again.reset(), 0);
  EXPECT_FALSE(is_open(released));
  EXPECT_EQ(again.reset(), 0);  // nothing held: nothing closed
  EXPECT_EQ(UniqueFd(-1).get(), -1);
}

}  // namespace
}  // namespace quillon
