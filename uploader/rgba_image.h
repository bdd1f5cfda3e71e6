// A decoded picture as plain pixels, the form the clipboard's bitmaps are
// turned into before they are saved as PNG files.
#pragma once

#include <cstdint>
#include <vector>

namespace quillon {

// width × height pixels, four bytes each (red, green, blue, alpha; alpha 255 is
// opaque), row by row from the top. pixels.size() is width * height * 4.
struct RgbaImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace quillon
