// Reading the device-independent bitmaps that the Windows clipboard carries
// (CF_DIB and CF_DIBV5: an info header, optional colour masks and palette,
// then the pixel rows). Plain byte parsing, so it runs and is tested anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "uploader/rgba_image.h"

namespace quillon {

// The most pixels a bitmap may have (a 16384 × 8192 picture); larger ones are
// refused rather than allocated.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{16384} * 8192;

// The picture in dib, the bytes of a packed device-independent bitmap: a
// BITMAPINFOHEADER (40 bytes) or one of its longer versions (V4 108, V5 124
// bytes), little-endian; rows bottom-up or, with a negative height, top-down.
// Understood: 1, 4 and 8 bits per pixel with a palette; 16 and 32 bits plain
// (5-5-5 and 8-8-8 with an unused or alpha byte) or with colour masks
// (BI_BITFIELDS, BI_ALPHABITFIELDS); 24 bits. 32-bit pixels whose alpha is 0
// throughout are taken as opaque (most programs leave that byte 0).
// nullopt for anything else: a short or damaged block, compressed rows
// (RLE, JPEG, PNG), a size of 0 or above kMaxBitmapPixels.
std::optional<RgbaImage> decode_device_bitmap(std::string_view dib);

}  // namespace quillon
