// The file name a pasted image is saved under: the local date and time of the
// paste, so that pasted images sort in the order they were pasted.
#pragma once

#include <ctime>
#include <string>

namespace quillon {

// "2026-12-12_13-45-01.png" for local time t. attempt 1 gives that name;
// attempt n > 1 adds "_n" before the extension, for when the earlier names are
// taken (two pastes within one second). Only ASCII digits, '-' and '_', so the
// name is valid on every file system.
std::string pasted_image_name(const std::tm& t, int attempt);

// The folder pasted images go to: "pasted" in the folder that holds the
// settings file (a path with '/' separators, as the Qt window and the settings
// path use; "pasted" alone for a bare file name).
std::string pasted_image_folder(const std::string& settings_path);

}  // namespace quillon
