// A small PNG reader for tests: checks the signature, every chunk's CRC and
// the header, inflates the image data and undoes the row filters, giving the
// pixels as RGBA. Only what encode_png writes (8-bit RGB or RGBA, no
// interlace) is understood; anything else, or any damage, gives nullopt.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "uploader/rgba_image.h"

namespace quillon::testing {

// The decoded pixels, always four bytes each, with the header's colour type kept so tests can tell
// an RGB file from an RGBA one.
struct PngFile {
  RgbaImage image;
  int colour_type = 0;  // 2 RGB, 6 RGBA
};

inline std::optional<PngFile> read_png(std::string_view png) {
  // Reads the big-endian 32-bit number starting at at; callers keep at + 4 within png.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at + 3]));
  };
  if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1A\n", 8)) return std::nullopt;
  std::size_t at = 8;
  std::string header, data;
  bool ended = false;
  // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so 12 bytes plus the
  // body. The walk stops after IEND.
  while (at + 12 <= png.size() && !ended) {
    const std::uint32_t length = u32(at);
    // Written as a subtraction so a huge length cannot overflow at + 12 + length. For example,
    // size 100, at 8 and length 90 give 80 < 90, so the file is rejected.
    if (png.size() - at - 12 < length) return std::nullopt;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view body = png.substr(at + 8, length);
    // The CRC covers the type and the body but not the length field.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != u32(at + 8 + length)) return std::nullopt;
    if (type == "IHDR") header = body;
    // Several IDAT chunks join into one zlib stream that is inflated once below.
    if (type == "IDAT") data += body;
    if (type == "IEND") ended = true;
    at += 12 + length;
  }
  // Bytes after IEND, a missing IEND, or a header of any size but 13 all fail.
  if (!ended || at != png.size() || header.size() != 13) return std::nullopt;

  PngFile file;
  auto h = [&](std::size_t i) { return static_cast<std::uint8_t>(header[i]); };
  file.image.width = static_cast<std::int32_t>(
      std::uint32_t{h(0)} << 24 | std::uint32_t{h(1)} << 16 | std::uint32_t{h(2)} << 8 | h(3));
  file.image.height = static_cast<std::int32_t>(
      std::uint32_t{h(4)} << 24 | std::uint32_t{h(5)} << 16 | std::uint32_t{h(6)} << 8 | h(7));
  file.colour_type = h(9);
  if (h(8) != 8 || (h(9) != 2 && h(9) != 6) || h(10) != 0 || h(11) != 0 || h(12) != 0) {
    return std::nullopt;
  }
  const std::size_t bpp = file.colour_type == 6 ? 4 : 3;
  const auto width = static_cast<std::size_t>(file.image.width);
  const auto height = static_cast<std::size_t>(file.image.height);
  const std::size_t row_length = width * bpp;

  // Each row carries a leading filter byte. For example, width 2 RGBA gives 8 + 1 = 9 bytes per
  // row. The exact-size check rejects data that inflates to any other length.
  std::string raw((row_length + 1) * height, '\0');
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) != Z_OK ||
      raw_size != raw.size()) {
    return std::nullopt;
  }

  // The row above the first is all zeros, so filters 2 to 4 see b = c = 0 there.
  std::string previous(row_length, '\0');
  file.image.pixels.reserve(width * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    const int filter = static_cast<std::uint8_t>(raw[y * (row_length + 1)]);
    std::string row = raw.substr(y * (row_length + 1) + 1, row_length);
    for (std::size_t i = 0; i < row_length; ++i) {
      // a is the byte one pixel to the left, b the byte above, c the byte above-left. Each is zero
      // outside the image.
      const int a = i >= bpp ? static_cast<std::uint8_t>(row[i - bpp]) : 0;
      const int b = static_cast<std::uint8_t>(previous[i]);
      const int c = i >= bpp ? static_cast<std::uint8_t>(previous[i - bpp]) : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return std::nullopt;
      }
      // The sum wraps modulo 256 through the narrowing cast, undoing the encoder's subtraction.
      row[i] = static_cast<char>(static_cast<std::uint8_t>(row[i]) + predicted);
    }
    for (std::size_t x = 0; x < width; ++x) {
      for (std::size_t k = 0; k < 3; ++k) {
        file.image.pixels.push_back(static_cast<std::uint8_t>(row[x * bpp + k]));
      }
      // RGB pixels are given an opaque alpha of 255.
      file.image.pixels.push_back(bpp == 4 ? static_cast<std::uint8_t>(row[x * 4 + 3]) : 255);
    }
    previous = row;
  }
  return file;
}

}  // namespace quillon::testing
