// The file paths a drop (HDROP) holds: what the file manager drops on a
// window, and what the clipboard holds for copied files.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace quillon {

// Each file's full path, in the drop's order; empty names are left out (the
// system counts one in an empty list). Each path's length is asked for first,
// so that a long one arrives whole. The drop stays the caller's.
std::vector<std::u16string> dropped_paths(HDROP drop);

}  // namespace quillon
