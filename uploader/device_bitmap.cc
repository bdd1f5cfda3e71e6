/*
 * Turns a packed device-independent bitmap into an RgbaImage whose rows run top-down with four
 * bytes per pixel, red first. It reads the info header, chooses colour masks from the compression
 * and depth, reads a palette for depths up to 8, and checks that every row lies inside the block
 * before reading pixels. Masked pixels go through Channel, which scales each field to 0..255. A
 * final pass makes the picture opaque when a present alpha channel read 0 everywhere.
 */
#include "uploader/device_bitmap.h"

#include <array>
#include <bit>
#include <cstddef>

namespace quillon {
namespace {

// Compression values of the info header.
constexpr std::uint32_t kPlain = 0;            // BI_RGB
constexpr std::uint32_t kBitFields = 3;        // BI_BITFIELDS
constexpr std::uint32_t kAlphaBitFields = 6;   // BI_ALPHABITFIELDS

constexpr std::size_t kInfoHeaderSize = 40;

// Little-endian numbers at b + at.
std::uint32_t u32_at(const char* b, std::size_t at) {
  // Each byte is widened through uint8_t first, so a char with its high bit set does not
  // sign-extend into the upper bits.
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::uint16_t u16_at(const char* b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// One channel taken out of a pixel by its mask, scaled to 0..255.
class Channel {
 public:
  // shift_ is the position of the mask's lowest set bit and max_ is the field's largest value:
  // mask 0x7C00 gives shift 10 and max 31. A zero mask gives 0 for both.
  explicit Channel(std::uint32_t mask)
      : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)),
        max_(mask == 0 ? 0 : mask >> shift_) {}
  bool present() const { return mask_ != 0; }
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (max_ == 0) return 0;
    const std::uint64_t v = (pixel & mask_) >> shift_;
    if (max_ == 255) return static_cast<std::uint8_t>(v);  // the usual 8-bit channel
    // Rounds to the nearest step: a 5-bit 16 gives (16·255 + 15) / 31 = 132, and a 6-bit 32 gives
    // (32·255 + 31) / 63 = 130.
    return static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint64_t max_;
};

}  // namespace

std::optional<RgbaImage> decode_device_bitmap(std::string_view dib) {
  if (dib.size() < kInfoHeaderSize) return std::nullopt;
  const std::uint32_t header_size = u32_at(dib.data(), 0);
  // The masks and palette are read starting where the header ends, so the header may not claim
  // more bytes than the block holds.
  if (header_size < kInfoHeaderSize || header_size > dib.size()) return std::nullopt;
  const auto width = static_cast<std::int32_t>(u32_at(dib.data(), 4));
  const auto signed_height = static_cast<std::int32_t>(u32_at(dib.data(), 8));
  const std::uint16_t bits = u16_at(dib.data(), 14);
  const std::uint32_t compression = u32_at(dib.data(), 16);
  const std::uint32_t colours_used = u32_at(dib.data(), 32);

  // Excluding INT32_MIN keeps the negation below from overflowing.
  if (width <= 0 || signed_height == 0 || signed_height == INT32_MIN) return std::nullopt;
  const bool top_down = signed_height < 0;
  const std::int32_t height = top_down ? -signed_height : signed_height;
  // The product is taken in 64 bits, so a large width times height cannot wrap before it is
  // compared with the limit.
  if (std::int64_t{width} * height > kMaxBitmapPixels) return std::nullopt;

  std::size_t offset = header_size;
  // Colour masks: inside the longer headers, after the plain one.
  std::array<std::uint32_t, 4> masks{};
  bool masked = false;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bits != 16 && bits != 32) return std::nullopt;
    masked = true;
    const std::size_t count = compression == kAlphaBitFields ? 4 : 3;
    // After the plain 40-byte header the masks follow in the block, three or four of them, and the
    // pixel data starts after them.
    if (header_size == kInfoHeaderSize) {
      if (dib.size() < offset + count * 4) return std::nullopt;
      for (std::size_t i = 0; i < count; ++i) masks[i] = u32_at(dib.data(), offset + i * 4);
      offset += count * 4;
    } else {
      // V2 (52 bytes) and later hold red, green and blue; V3 (56) and later alpha too.
      if (header_size < 52) return std::nullopt;
      for (std::size_t i = 0; i < 3; ++i) masks[i] = u32_at(dib.data(), 40 + i * 4);
      if (header_size >= 56) masks[3] = u32_at(dib.data(), 52);
    }
  } else if (compression != kPlain) {
    return std::nullopt;
  } else if (bits == 16) {
    // Plain 16 bits is 5-5-5 with the top bit unused, so alpha gets no mask and stays 255.
    masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (bits == 32) {
    masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  }

  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  if (bits == 1 || bits == 4 || bits == 8) {
    const std::uint32_t most = 1u << bits;
    // A colours_used of 0 means the full table for the depth, so 8 bits then needs 256 entries of
    // four bytes each.
    const std::uint32_t count = colours_used == 0 ? most : colours_used;
    if (count > most) return std::nullopt;
    if (dib.size() - offset < std::size_t{count} * 4) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = offset + i * 4;  // blue, green, red, unused
      palette[i] = {static_cast<std::uint8_t>(dib[at + 2]), static_cast<std::uint8_t>(dib[at + 1]),
                    static_cast<std::uint8_t>(dib[at]), 255};
    }
    offset += std::size_t{count} * 4;
  } else if (bits != 16 && bits != 24 && bits != 32) {
    return std::nullopt;
  }
  for (auto& entry : palette) entry[3] = 255;

  // Rows are padded to whole 32-bit words.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t image_size = stride * static_cast<std::size_t>(height);
  if (dib.size() - offset < image_size) return std::nullopt;
  // Some programs put the three masks after a long header as well, as they
  // would after the plain one; the rows then end exactly at the block's end.
  if (masked && header_size > kInfoHeaderSize && dib.size() - offset == image_size + 12) {
    offset += 12;
  }

  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  bool any_alpha = false;
  for (std::int32_t y = 0; y < height; ++y) {
    // Bottom-up blocks store the top row last, so output row y reads source row height − 1 − y.
    const std::int32_t source_row = top_down ? y : height - 1 - y;
    const char* row = dib.data() + offset + stride * static_cast<std::size_t>(source_row);
    std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::int32_t x = 0; x < width; ++x, out += 4) {
      if (bits <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        const auto byte = static_cast<std::uint8_t>(row[bit / 8]);
        // Pixels are packed from the high bits of each byte: at 4 bits, x = 0 takes byte >> 4 and
        // x = 1 takes byte & 0xF.
        const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        const auto& colour = palette[index];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = 255;
      } else if (bits == 24) {
        out[0] = static_cast<std::uint8_t>(row[x * 3 + 2]);
        out[1] = static_cast<std::uint8_t>(row[x * 3 + 1]);
        out[2] = static_cast<std::uint8_t>(row[x * 3]);
        out[3] = 255;
      } else {
        const std::uint32_t pixel = bits == 16 ? u16_at(row, static_cast<std::size_t>(x) * 2)
                                               : u32_at(row, static_cast<std::size_t>(x) * 4);
        out[0] = red(pixel);
        out[1] = green(pixel);
        out[2] = blue(pixel);
        out[3] = alpha.present() ? alpha(pixel) : 255;
        // any_alpha changes only in this branch, which covers the only depths that can carry an
        // alpha mask.
        any_alpha = any_alpha || out[3] != 0;
      }
    }
  }
  // An alpha byte that is 0 everywhere was never filled in: the picture is opaque.
  if (alpha.present() && !any_alpha) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  return image;
}

}  // namespace quillon
