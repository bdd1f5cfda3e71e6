// Saving a picture of part of the screen, for the window tools.
#pragma once

#include <windows.h>

namespace quillon {

// Writes the screen area as a 24-bit bottom-up BMP file at path; whether the
// whole file was written.
bool save_bmp(const wchar_t* path, const RECT& area);

}  // namespace quillon
