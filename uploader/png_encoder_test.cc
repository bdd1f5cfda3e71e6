// PNG files written without a toolkit: read back by an independent reader
// (every chunk's CRC, the header, inflated rows with their filters undone).
#include "uploader/png_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "uploader/testing/png_reader.h"

namespace quillon {
namespace {

// Builds width × height RGBA pixels row by row, four channel bytes per pixel in x order, the
// layout encode_png indexes as y * width * 4.
RgbaImage make_image(int width, int height, std::uint8_t (*value)(int x, int y, int channel)) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) image.pixels.push_back(value(x, y, c));
    }
  }
  return image;
}

// Every alpha byte is 255, so the encoder takes its RGB branch (colour type 2); colour bytes wrap
// modulo 256, e.g. x=36, y=0, c=2 gives 252 + 0 + 100 = 352, stored as 96.
std::uint8_t gradient(int x, int y, int c) {
  return c == 3 ? 255 : static_cast<std::uint8_t>(x * 7 + y * 3 + c * 50);
}
// Alpha is (x + y) * 16, which is 0 at (0,0), so at least one pixel is not opaque and colour type
// 6 (RGBA) is chosen, even for the one-column image.
std::uint8_t see_through(int x, int y, int c) {
  return c == 3 ? static_cast<std::uint8_t>((x + y) * 16) : static_cast<std::uint8_t>(x ^ y ^ c);
}
// Seeds a fresh generator for each channel from x, y and c, so each byte depends on its position
// alone and repeats across runs.
std::uint8_t noise(int x, int y, int c) {
  std::minstd_rand r(static_cast<unsigned>(x * 7919 + y * 104729 + c + 1));
  return c == 3 ? 255 : static_cast<std::uint8_t>(r());
}
std::uint8_t black(int, int, int c) { return c == 3 ? 255 : 0; }
// All four channels are zero, alpha included, so even a single pixel forces RGBA.
std::uint8_t clear(int, int, int) { return 0; }

TEST(EncodePng, ReadsBackAsTheSamePixels) {
  struct {
    const char* name;
    RgbaImage image;
    int colour_type;
  } cases[] = {
      {"one opaque pixel", make_image(1, 1, black), 2},
      {"one clear pixel", make_image(1, 1, clear), 6},
      {"opaque gradient", make_image(37, 23, gradient), 2},
      {"partly transparent", make_image(16, 9, see_through), 6},
      {"noise", make_image(64, 40, noise), 2},
      {"one row", make_image(300, 1, gradient), 2},
      {"one column", make_image(1, 300, see_through), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = encode_png(c.image);
    const auto file = testing::read_png(png);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->colour_type, c.colour_type);
    EXPECT_EQ(file->image.width, c.image.width);
    EXPECT_EQ(file->image.height, c.image.height);
    EXPECT_EQ(file->image.pixels, c.image.pixels);
  }
}

TEST(EncodePng, RowFiltersMakeFlatPicturesSmall) {
  // A window-like picture: flat areas and straight edges.
  const RgbaImage image = make_image(400, 300, [](int x, int y, int c) -> std::uint8_t {
    if (c == 3) return 255;
    if (y < 30) return static_cast<std::uint8_t>(60 + y);  // title bar gradient
    return (x / 50 + y / 40) % 2 ? 240 : 200;
  });
  const std::string png = encode_png(image);
  ASSERT_TRUE(testing::read_png(png).has_value());
  // The raw pixel size divided by 50 is 400 × 300 × 4 / 50 = 9600 bytes; the PNG must come in
  // below that.
  EXPECT_LT(png.size(), image.pixels.size() / 50);
}

TEST(EncodePng, ImagesWithoutPixelsOrWithTheWrongCountGiveNothing) {
  // Off by one byte in either direction, pixels.size() no longer equals width × height × 4 = 36,
  // so encode_png returns empty before encoding anything.
  RgbaImage short_by_one = make_image(3, 3, black);
  short_by_one.pixels.pop_back();
  RgbaImage one_too_many = make_image(3, 3, black);
  one_too_many.pixels.push_back(0);
  struct {
    const char* name;
    RgbaImage image;
  } cases[] = {
      {"empty", RgbaImage{}},
      {"no width", RgbaImage{0, 5, {}}},
      {"no height", RgbaImage{5, 0, {}}},
      {"negative", RgbaImage{-1, -1, {}}},
      {"short by one byte", short_by_one},
      {"one byte too many", one_too_many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_png(c.image), "");
  }
}

}  // namespace
}  // namespace quillon
