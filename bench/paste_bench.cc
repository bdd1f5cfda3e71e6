// A pasted screenshot saved as PNG: the clipboard's 32-bit bitmap of a
// 1920 × 1080 screen read and written as a PNG file by our toolkit-free code
// (what the Windows window does), beside Qt's QImage PNG writer (what the
// Linux window does) on the same pixels. Counters give the file sizes.
#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "uploader/device_bitmap.h"
#include "uploader/png_encoder.h"

namespace quillon {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Blue, green, red, 0 for each pixel, top-down: a desktop-like picture with a
// gradient title bar, flat panels, text-like speckles and a photo-like area.
std::uint32_t pixel(int x, int y) {
  std::uint32_t r, g, b;
  if (y < 40) {
    r = 30 + y, g = 60 + y * 2, b = 120 + x / 16;
  } else if (x > 1200 && y > 300 && y < 900) {
    r = (x * 7 + y * 3) & 0xFF, g = (x * y / 64) & 0xFF, b = ((x ^ y) * 5) & 0xFF;
  } else if ((x / 7 + y / 13) % 11 == 0 && (x * 31 + y * 17) % 5 < 2) {
    r = g = b = 20;
  } else {
    r = g = b = ((x / 300 + y / 200) % 2) ? 240 : 250;
  }
  return b | g << 8 | r << 16;
}

std::string screenshot_dib() {
  std::string dib(40 + std::size_t{kWidth} * kHeight * 4, '\0');
  const std::int32_t header[] = {40, kWidth, -kHeight};
  std::memcpy(dib.data(), header, sizeof header);
  const std::uint16_t planes_bits[] = {1, 32};
  std::memcpy(dib.data() + 12, planes_bits, sizeof planes_bits);
  char* rows = dib.data() + 40;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = pixel(x, y);
      std::memcpy(rows + (std::size_t{kWidth} * y + x) * 4, &p, 4);
    }
  }
  return dib;
}

void BM_OurBitmapToPng(benchmark::State& state) {
  const std::string dib = screenshot_dib();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto image = decode_device_bitmap(dib);
    const std::string png = image ? encode_png(*image) : std::string();
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_OurBitmapToPng)->Unit(benchmark::kMillisecond);

void BM_QtImageToPng(benchmark::State& state) {
  const std::string dib = screenshot_dib();
  std::size_t size = 0;
  for (auto _ : state) {
    // The same pixels as Qt holds them (32 bits, the fourth byte unused).
    const QImage image(reinterpret_cast<const uchar*>(dib.data() + 40), kWidth, kHeight,
                       QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    size = static_cast<std::size_t>(bytes.size());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_QtImageToPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon

BENCHMARK_MAIN();
