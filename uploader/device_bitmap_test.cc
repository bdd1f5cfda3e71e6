// Clipboard bitmaps (packed device-independent bitmaps) as the bytes other
// programs put there: header versions, bit depths, masks, palettes, row order
// and padding, and blocks that must be refused.
#include "uploader/device_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillon {
namespace {

using Pixel = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

constexpr std::uint32_t kPlain = 0, kRle8 = 1, kBitFields = 3, kPngRows = 5, kAlphaBitFields = 6;

struct Builder {
  std::string bytes;
  Builder& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Builder& u16(std::uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  Builder& raw(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return *this;
  }
  // Zero bytes up to a multiple of four (the end of a row).
  Builder& pad() {
    while (bytes.size() % 4 != 0) bytes.push_back('\0');
    return *this;
  }
};

// An info header of header_size bytes (40, 108 or 124); masks go inside the
// longer ones.
Builder header(std::uint32_t header_size, std::int32_t width, std::int32_t height, std::uint16_t bits,
               std::uint32_t compression, std::uint32_t colours_used = 0,
               std::array<std::uint32_t, 4> masks = {}) {
  Builder b;
  b.u32(header_size).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height));
  b.u16(1).u16(bits).u32(compression).u32(0).u32(2835).u32(2835).u32(colours_used).u32(0);
  if (header_size > 40) {
    for (std::uint32_t m : masks) b.u32(m);
    while (b.bytes.size() < header_size) b.bytes.push_back('\0');
  }
  return b;
}

// Rows of 24-bit pixels (blue, green, red), each row padded.
Builder& rows24(Builder& b, const std::vector<std::vector<Pixel>>& rows) {
  for (const auto& row : rows) {
    for (const Pixel& p : row) b.raw({p[2], p[1], p[0]});
    b.pad();
  }
  return b;
}

const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kGrey{10, 20, 30, 255};

RgbaImage image_of(std::int32_t width, const std::vector<Pixel>& top_down_pixels) {
  RgbaImage image;
  image.width = width;
  image.height = static_cast<std::int32_t>(top_down_pixels.size()) / width;
  for (const Pixel& p : top_down_pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
  return image;
}

TEST(DecodeDeviceBitmap, ReadsTheFormatsProgramsCopy) {
  struct Case {
    const char* name;
    std::string dib;
    RgbaImage expect;
  };
  std::vector<Case> cases;

  {  // 3 × 2, 24 bits, bottom-up: the last row in the block is the top one;
     // rows of 9 bytes padded to 12.
    Builder b = header(40, 3, 2, 24, kPlain);
    rows24(b, {{kGreen, kBlue, kWhite}, {kRed, kBlack, kGrey}});
    cases.push_back({"24 bits bottom-up", b.bytes, image_of(3, {kRed, kBlack, kGrey, kGreen, kBlue, kWhite})});
  }
  {  // A negative height: rows top-down.
    Builder b = header(40, 3, -2, 24, kPlain);
    rows24(b, {{kRed, kBlack, kGrey}, {kGreen, kBlue, kWhite}});
    cases.push_back({"24 bits top-down", b.bytes, image_of(3, {kRed, kBlack, kGrey, kGreen, kBlue, kWhite})});
  }
  {  // 32 bits plain with the fourth byte 0 everywhere: opaque.
    Builder b = header(40, 2, -1, 32, kPlain);
    b.raw({0, 0, 255, 0, 30, 20, 10, 0});
    cases.push_back({"32 bits, alpha never set", b.bytes, image_of(2, {kRed, kGrey})});
  }
  {  // 32 bits plain with a real alpha byte.
    Builder b = header(40, 2, -1, 32, kPlain);
    b.raw({0, 0, 255, 128, 30, 20, 10, 0});
    cases.push_back({"32 bits with alpha", b.bytes, image_of(2, {{255, 0, 0, 128}, {10, 20, 30, 0}})});
  }
  {  // The plain header followed by three masks, here red in the low byte.
    Builder b = header(40, 2, -1, 32, kBitFields);
    b.u32(0x000000FF).u32(0x0000FF00).u32(0x00FF0000);
    b.raw({255, 0, 0, 0, 10, 20, 30, 0});
    cases.push_back({"32 bits, masks after the header", b.bytes, image_of(2, {kRed, kGrey})});
  }
  {  // Four masks with BI_ALPHABITFIELDS, alpha in the low byte.
    Builder b = header(40, 1, -1, 32, kAlphaBitFields);
    b.u32(0xFF000000).u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF);
    b.raw({64, 30, 20, 10});
    cases.push_back({"32 bits with four masks", b.bytes, image_of(1, {{10, 20, 30, 64}})});
  }
  {  // CF_DIBV5: masks inside the 124-byte header, alpha used.
    Builder b = header(124, 2, 1, 32, kBitFields, 0,
                       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
    b.raw({0, 0, 255, 200, 30, 20, 10, 255});
    cases.push_back({"version 5 header", b.bytes, image_of(2, {{255, 0, 0, 200}, kGrey})});
  }
  {  // CF_DIBV5 with the three masks repeated after the header.
    Builder b = header(124, 2, 1, 32, kBitFields, 0,
                       {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
    b.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF);
    b.raw({0, 0, 255, 200, 30, 20, 10, 255});
    cases.push_back({"version 5 header, masks repeated", b.bytes, image_of(2, {{255, 0, 0, 200}, kGrey})});
  }
  {  // A version 4 header with 24-bit rows.
    Builder b = header(108, 1, 1, 24, kPlain);
    rows24(b, {{kBlue}});
    cases.push_back({"version 4 header", b.bytes, image_of(1, {kBlue})});
  }
  {  // 16 bits plain: 5-5-5, channels scaled to 0..255 (16 of 31 is 132).
    Builder b = header(40, 4, -1, 16, kPlain);
    b.u16(0x7C00).u16(0x03E0).u16(0x001F).u16(0x4210);
    cases.push_back({"16 bits 5-5-5", b.bytes,
                     image_of(4, {kRed, kGreen, kBlue, {132, 132, 132, 255}})});
  }
  {  // 16 bits with 5-6-5 masks (32 of 63 is 130); 3 pixels padded to 8 bytes.
    Builder b = header(40, 3, -1, 16, kBitFields);
    b.u32(0xF800).u32(0x07E0).u32(0x001F);
    b.u16(0xF800).u16(0x8410).u16(0x07E0).pad();
    cases.push_back({"16 bits 5-6-5", b.bytes, image_of(3, {kRed, {132, 130, 132, 255}, kGreen})});
  }
  {  // 8 bits, a palette of three colours.
    Builder b = header(40, 3, -1, 8, kPlain, 3);
    b.raw({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});  // red, green, blue (blue, green, red, 0)
    b.raw({2, 0, 1}).pad();
    cases.push_back({"8 bits with palette", b.bytes, image_of(3, {kBlue, kRed, kGreen})});
  }
  {  // 4 bits: two pixels a byte, high nibble first; the full palette of 16.
    Builder b = header(40, 3, -1, 4, kPlain);
    for (int i = 0; i < 16; ++i) b.raw({i, i, i, 0});
    b.raw({0x1F, 0x70}).pad();
    cases.push_back({"4 bits", b.bytes, image_of(3, {{1, 1, 1, 255}, {15, 15, 15, 255}, {7, 7, 7, 255}})});
  }
  {  // 1 bit, 10 pixels wide: the row runs into a second byte.
    Builder b = header(40, 10, -1, 1, kPlain, 2);
    b.raw({0, 0, 0, 0, 255, 255, 255, 0});
    b.raw({0xA0, 0x40}).pad();
    cases.push_back({"1 bit across bytes", b.bytes,
                     image_of(10, {kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack,
                                   kBlack, kWhite})});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decode_device_bitmap(c.dib);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.expect.width);
    EXPECT_EQ(image->height, c.expect.height);
    EXPECT_EQ(image->pixels, c.expect.pixels);
  }
}

TEST(DecodeDeviceBitmap, RefusesWhatItCannotReadWhole) {
  Builder good = header(40, 3, 2, 24, kPlain);
  rows24(good, {{kRed, kRed, kRed}, {kRed, kRed, kRed}});
  ASSERT_TRUE(decode_device_bitmap(good.bytes).has_value());

  Builder huge = header(40, 16384, 8193, 24, kPlain);
  Builder rle = header(40, 1, 1, 8, kRle8);
  rle.raw({0, 0, 0, 0, 1, 0, 0, 1});
  Builder png_rows = header(40, 1, 1, 0, kPngRows);
  png_rows.raw({0x89, 'P', 'N', 'G'});
  Builder core;  // the old 12-byte header
  core.u32(12).u16(1).u16(1).u16(1).u16(24).raw({0, 0, 255, 0});
  Builder two_bits = header(40, 4, 1, 2, kPlain);
  two_bits.raw({0, 0, 0, 0}).raw({0, 0, 0, 0});
  Builder big_palette = header(40, 1, 1, 1, kPlain, 3);
  big_palette.raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Builder short_palette = header(40, 1, 1, 8, kPlain);  // 256 colours expected
  short_palette.raw({0, 0, 0, 0, 0, 0, 0, 0});
  Builder missing_masks = header(40, 1, 1, 32, kBitFields);
  missing_masks.u32(0xFF);
  Builder masks_on_24 = header(40, 1, 1, 24, kBitFields);
  masks_on_24.u32(0xFF).u32(0xFF00).u32(0xFF0000).raw({0, 0, 0, 0});
  Builder header_too_long;
  header_too_long.u32(500).u32(1).u32(1).u16(1).u16(24).u32(0);
  while (header_too_long.bytes.size() < 44) header_too_long.bytes.push_back('\0');

  struct {
    const char* name;
    std::string dib;
  } cases[] = {
      {"empty", ""},
      {"shorter than a header", good.bytes.substr(0, 39)},
      {"last row short by one byte", good.bytes.substr(0, good.bytes.size() - 1)},
      {"zero width", header(40, 0, 1, 24, kPlain).bytes + std::string(4, '\0')},
      {"zero height", header(40, 1, 0, 24, kPlain).bytes + std::string(4, '\0')},
      {"negative width", header(40, -1, 1, 24, kPlain).bytes + std::string(4, '\0')},
      {"more pixels than allowed", huge.bytes},
      {"run-length rows", rle.bytes},
      {"PNG rows", png_rows.bytes},
      {"12-byte header", core.bytes},
      {"2 bits per pixel", two_bits.bytes},
      {"palette larger than the depth allows", big_palette.bytes},
      {"palette cut short", short_palette.bytes},
      {"masks cut short", missing_masks.bytes},
      {"masks on 24 bits", masks_on_24.bytes},
      {"header longer than the block", header_too_long.bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_device_bitmap(c.dib).has_value());
  }
}

}  // namespace
}  // namespace quillon
