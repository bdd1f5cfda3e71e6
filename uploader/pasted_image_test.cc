// Where pasted images go and the names they get.
#include "uploader/pasted_image.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quillon {
namespace {

// Fills only the date and time fields the name uses, converting the calendar year and month to
// std::tm's 1900-based year and 0-based month; tm_wday, tm_yday and tm_isdst stay zero, which the
// name never reads.
std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(PastedImage, NamesFollowTheDateAndTimeOfThePaste) {
  struct {
    std::tm t;
    int attempt;
    const char* expect;
  } cases[] = {
      {local_time(2026, 12, 12, 13, 45, 1), 1, "2026-12-12_13-45-01.png"},
      {local_time(2027, 1, 2, 3, 4, 5), 1, "2027-01-02_03-04-05.png"},
      {local_time(2026, 12, 31, 23, 59, 59), 1, "2026-12-31_23-59-59.png"},
      // Later pastes within the same second.
      {local_time(2026, 12, 12, 13, 45, 1), 2, "2026-12-12_13-45-01_2.png"},
      {local_time(2026, 12, 12, 13, 45, 1), 10, "2026-12-12_13-45-01_10.png"},
      // Attempts below 2 are the first name.
      {local_time(2026, 12, 12, 13, 45, 1), 0, "2026-12-12_13-45-01.png"},
  };
  // SCOPED_TRACE tags each failure with the expected name, so a failing case inside the loop can
  // be told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(pasted_image_name(c.t, c.attempt), c.expect);
  }
  // Names sort in time order.
  EXPECT_LT(pasted_image_name(local_time(2026, 9, 30, 23, 0, 0), 1),
            pasted_image_name(local_time(2026, 10, 1, 0, 0, 0), 1));
}

TEST(PastedImage, FolderSitsBesideTheSettingsFile) {
  struct {
    const char* settings;
    const char* expect;
  } cases[] = {
      {"/opt/quillon/config.ini", "/opt/quillon/pasted"},
      {"C:\\Program Files\\Quillon/config.ini", "C:\\Program Files\\Quillon/pasted"},
      {"/config.ini", "/pasted"},
      {"config.ini", "pasted"},
      {"", "pasted"},
  };
  // One case mixes both separator kinds: only the last '/' splits it, so the backslashes stay in
  // the folder, and an empty path gives "pasted" just as a bare name does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(pasted_image_folder(c.settings), c.expect);
  }
}

}  // namespace
}  // namespace quillon
