/*
 * POSIX answers to the platform file questions. Plain writes are not refused here, so a held image
 * can be changed. The modification time is moved through std::filesystem, and named pipes are made
 * with mkfifo.
 */
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "uploader/testing/platform_files.h"

namespace quillon::testing {

bool held_image_refuses_writers() { return false; }

bool move_write_time_back(const std::string& name) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(name, error);
  if (error) return false;
  std::filesystem::last_write_time(name, written - std::chrono::hours(1), error);
  return !error;
}

bool make_named_pipe(const std::string& name) {
  // The pipe is made with no writer and mode 0644. A failure is both reported to the running test
  // with errno's text and returned.
  const bool made = ::mkfifo(name.c_str(), 0644) == 0;
  EXPECT_TRUE(made) << name << ": " << std::strerror(errno);
  return made;
}

}  // namespace quillon::testing
