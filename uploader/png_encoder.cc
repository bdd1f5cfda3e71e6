#include "uploader/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quillon {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// One chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t crc_start = out.size();
  out.append(type);
  out.append(data);
  uLong crc = crc32(0L, Z_NULL, 0);
  // The chunk may be larger than one zlib length can say; feed it in pieces.
  std::string_view covered(out.data() + crc_start, out.size() - crc_start);
  while (!covered.empty()) {
    const std::size_t piece = std::min<std::size_t>(covered.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(piece));
    covered.remove_prefix(piece);
  }
  put_u32(out, static_cast<std::uint32_t>(crc));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Appends one row, filtered with each of the five PNG filters in turn; keeps
// the one whose bytes, read as signed, sum to the least (the usual choice: it
// makes the row compress well).
void put_filtered_row(std::string& out, const std::uint8_t* row, const std::uint8_t* above,
                      std::size_t length, std::size_t bpp) {
  std::array<std::string, 5> tries;
  long best_score = -1;
  std::size_t best = 0;
  for (std::size_t f = 0; f < tries.size(); ++f) {
    std::string& t = tries[f];
    t.resize(length + 1);
    t[0] = static_cast<char>(f);
    long score = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const int x = row[i];
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = (above != nullptr && i >= bpp) ? above[i - bpp] : 0;
      int predicted = 0;
      switch (f) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: break;
      }
      const auto byte = static_cast<std::uint8_t>(x - predicted);
      t[i + 1] = static_cast<char>(byte);
      score += byte < 128 ? byte : 256 - byte;
    }
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = f;
    }
  }
  out.append(tries[best]);
}

}  // namespace

std::string encode_png(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  if (image.pixels.size() / 4 / width != height || image.pixels.size() != width * height * 4) {
    return {};
  }

  bool opaque = true;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) {
      opaque = false;
      break;
    }
  }
  const std::size_t bpp = opaque ? 3 : 4;
  const std::size_t row_length = width * bpp;

  // Rows with their filter byte, then deflated as one zlib stream.
  std::string raw;
  raw.reserve((row_length + 1) * height);
  std::vector<std::uint8_t> row(row_length), above(row_length);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* source = image.pixels.data() + y * width * 4;
    if (opaque) {
      for (std::size_t x = 0; x < width; ++x) {
        row[x * 3] = source[x * 4];
        row[x * 3 + 1] = source[x * 4 + 1];
        row[x * 3 + 2] = source[x * 4 + 2];
      }
    } else {
      row.assign(source, source + row_length);
    }
    put_filtered_row(raw, row.data(), y > 0 ? above.data() : nullptr, row_length, bpp);
    row.swap(above);
  }

  // zlib counts in 32 bits on every system.
  if (raw.size() >= 0x7FFFFFFFu) return {};
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  std::string compressed;
  compressed.resize(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = reinterpret_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(compressed.data());
  z.avail_out = static_cast<uInt>(compressed.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t written = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) return {};
  compressed.resize(written);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);                           // bits per channel
  header.push_back(static_cast<char>(opaque ? 2 : 6));  // RGB or RGBA
  header.append(3, '\0');                        // deflate, adaptive filters, no interlace

  std::string png("\x89PNG\r\n\x1A\n", 8);
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", compressed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace quillon
