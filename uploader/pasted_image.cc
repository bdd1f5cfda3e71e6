/*
 * Derives a pasted image's file name from a local time and attempt number, and its folder from the
 * settings path, without touching the file system.
 */
#include "uploader/pasted_image.h"

#include <cstdio>

namespace quillon {

std::string pasted_image_name(const std::tm& t, int attempt) {
  char name[64];
  const int year = t.tm_year + 1900;
  const int month = t.tm_mon + 1;
  if (attempt > 1) {
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d_%d.png", year, month,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, attempt);
  } else {
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d-%02d.png", year, month, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
  }
  return name;
}

std::string pasted_image_folder(const std::string& settings_path) {
  // Only '/' counts as a separator; with a backslash-only path the result is plain "pasted".
  const std::size_t slash = settings_path.find_last_of('/');
  if (slash == std::string::npos) return "pasted";
  return settings_path.substr(0, slash + 1) + "pasted";
}

}  // namespace quillon
