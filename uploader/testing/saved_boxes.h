// Helpers for the settings file tests: the four edit boxes filled with texts
// that end in a tag, the bytes one save of them leaves, and a folder's entries.
#pragma once

#include <filesystem>
#include <string>

#include "uploader/controls.h"
#include "uploader/settings_file.h"
#include "uploader/testing/fake_window.h"
#include "uploader/testing/temp_dir.h"

namespace quillon::testing {

// The four edit boxes filled with texts that all end in tag.
inline void fill_boxes(FakeWindow& window, const std::string& tag) {
  window.set_field_text(kSiteBox, Text("http://site/" + tag));
  window.set_field_text(kAccountBox, Text("account-" + tag));
  window.set_field_text(kPasswordBox, Text("password-" + tag));
  window.set_field_text(kFileBox, Text("/pictures/" + tag + ".png"));
}

// What one save of the boxes filled with tag writes over start.
inline std::string saved_bytes(const std::string& start, const std::string& tag) {
  TempDir dir;
  write_file_bytes(dir.file("config.ini"), start);
  FakeWindow window;
  fill_boxes(window, tag);
  save_edit_boxes(window, dir.text("config.ini"));
  return read_file_bytes(dir.file("config.ini"));
}

inline int count_entries(const std::string& dir) {
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

}  // namespace quillon::testing
