#include "uploader/png_encoder.h"

#include <zlib.h>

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

// Filters one row with filter f into out (filter byte first); the row's
// score: its bytes read as signed, summed by magnitude.
long filter_row(int f, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                std::size_t bpp, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(f);
  std::uint8_t* o = out + 1;
  // Each filter in its own loop, so that the compiler can keep it tight.
  switch (f) {
    case 0:
      std::copy(row, row + length, o);
      break;
    case 1:
      for (std::size_t i = 0; i < length; ++i) o[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
      break;
    case 2:
      for (std::size_t i = 0; i < length; ++i) o[i] = static_cast<std::uint8_t>(row[i] - above[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        o[i] = static_cast<std::uint8_t>(row[i] - (a + above[i]) / 2);
      }
      break;
    default:
      for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int c = i >= bpp ? above[i - bpp] : 0;
        o[i] = static_cast<std::uint8_t>(row[i] - paeth(a, above[i], c));
      }
      break;
  }
  long score = 0;
  for (std::size_t i = 0; i < length; ++i) score += o[i] < 128 ? o[i] : 256 - o[i];
  return score;
}

// Appends one row, filtered with each of the five PNG filters in turn; keeps
// the one with the least score (the usual choice: it makes the row compress
// well). above is all zeros for the first row. scratch holds 2 × (length + 1)
// bytes.
void put_filtered_row(std::string& out, const std::uint8_t* row, const std::uint8_t* above,
                      std::size_t length, std::size_t bpp, std::uint8_t* scratch) {
  std::uint8_t* best = scratch;
  std::uint8_t* trial = scratch + length + 1;
  long best_score = filter_row(0, row, above, length, bpp, best);
  for (int f = 1; f < 5; ++f) {
    const long score = filter_row(f, row, above, length, bpp, trial);
    if (score < best_score) {
      best_score = score;
      std::swap(best, trial);
    }
  }
  out.append(reinterpret_cast<const char*>(best), length + 1);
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
  std::vector<std::uint8_t> row(row_length), above(row_length, 0);
  std::vector<std::uint8_t> scratch(2 * (row_length + 1));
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
    put_filtered_row(raw, row.data(), above.data(), row_length, bpp, scratch.data());
    row.swap(above);
  }

  // zlib counts in 32 bits on every system.
  if (raw.size() >= 0x7FFFFFFFu) return {};
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) return {};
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
