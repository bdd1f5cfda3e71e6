// Turns the program's icon picture into a Windows icon file with the sizes the
// system asks for (16, 24, 32, 48 and 64 pixels, 32-bit colour with alpha):
// make_icon <icon.png> <icon.ico>. Run by hand when the icon changes; the
// result is kept in the source tree as shell/icon.ico.
#include <QFile>
#include <QImage>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

void put16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// One icon image: a BITMAPINFOHEADER of twice the height, the colour rows
// bottom up (BGRA), then the AND mask rows (1 bit a pixel, rows padded to 32
// bits), set where the pixel is transparent.
QByteArray icon_image(const QImage& picture) {
  const int size = picture.width();
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(size));
  put32(out, static_cast<std::uint32_t>(size * 2));
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      out.append(static_cast<char>(qBlue(pixel)));
      out.append(static_cast<char>(qGreen(pixel)));
      out.append(static_cast<char>(qRed(pixel)));
      out.append(static_cast<char>(qAlpha(pixel)));
    }
  }
  const int row_bytes = (size + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(row_bytes, '\0');
    for (int x = 0; x < size; ++x) {
      if (qAlpha(picture.pixel(x, y)) == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const QImage source = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
  if (source.isNull()) return 1;
  std::vector<QByteArray> images;
  const std::initializer_list<int> sizes{16, 24, 32, 48, 64};
  for (int size : sizes) {
    images.push_back(icon_image(
        source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  }
  QByteArray out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon
  put16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  int index = 0;
  for (int size : sizes) {
    const QByteArray& image = images[static_cast<std::size_t>(index++)];
    out.append(static_cast<char>(size));
    out.append(static_cast<char>(size));
    out.append('\0');  // no palette
    out.append('\0');
    put16(out, 1);   // planes
    put16(out, 32);  // bits a pixel
    put32(out, static_cast<std::uint32_t>(image.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const QByteArray& image : images) out.append(image);
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) return 1;
  return 0;
}
