/*
 * Copies the screen area into a memory bitmap with BitBlt, reads that bitmap back as 24-bit rows
 * with GetDIBits, then writes the file header, the info header and the rows. The file is written
 * only after every GDI object has been released.
 */
#include "shell/tools/screen_picture_win32.h"

#include <cstdio>
#include <vector>

namespace quillon {

bool save_bmp(const wchar_t* path, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // The bitmap is put back out of the memory DC first, since GetDIBits must not read a bitmap that
  // is still selected into a DC.
  SelectObject(memory, old);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;  // bottom-up rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes; a width of 5 gives 15 bytes, rounded up to 16.
  const int row = (width * 3 + 3) / 4 * 4;
  std::vector<char> pixels(static_cast<std::size_t>(row) * static_cast<std::size_t>(height));
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file_header{};
  file_header.bfType = 0x4D42;  // "BM"
  file_header.bfOffBits = sizeof(file_header) + sizeof(header);
  file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* file = _wfopen(path, L"wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(&file_header, sizeof(file_header), 1, file) == 1 &&
                 std::fwrite(&header, sizeof(header), 1, file) == 1 &&
                 std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  // fclose runs even after a failed write, and a failed close also makes the result false.
  written = std::fclose(file) == 0 && written;
  return written;
}

}  // namespace quillon
