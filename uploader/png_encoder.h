// Writing pictures as PNG files without a windowing toolkit (the Windows window
// saves pasted bitmaps with it), with zlib doing the compression.
#pragma once

#include <string>

#include "uploader/rgba_image.h"

namespace quillon {

// The bytes of a PNG file holding image: 8 bits per channel, RGB when every
// pixel is opaque, RGBA otherwise; each row filtered the way that suits it
// best. Empty when the image has no pixels, when pixels.size() does not match
// the size, or when compression fails.
std::string encode_png(const RgbaImage& image);

}  // namespace quillon
