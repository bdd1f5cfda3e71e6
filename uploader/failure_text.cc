#include "uploader/failure_text.h"

#include "text/primitives.h"

namespace quillon {
namespace {

const Text kNoFileChosen{"\xC3\xBB\xD3\xD0\xD1\xA1\xD4\xF1\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE"};  // 没有选择图片文件
const Text kCannotRead{"\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE\xA3\xBA"};  // 无法读取文件：
const Text kChangedWhileRead{
    "\xCE\xC4\xBC\xFE\xD4\xDA\xB6\xC1\xC8\xA1\xCA\xB1\xB1\xBB\xD0\xDE\xB8\xC4\xA3\xBA"};  // 文件在读取时被修改：

// The cause after the path, in full-width parentheses; empty when there is
// nothing more to say.
Text cause_of(ImageFailure failure) {
  switch (failure) {
    case ImageFailure::kMissing:  // （文件不存在）
      return Text("\xA3\xA8\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA9");
    case ImageFailure::kNoPermission:  // （没有读取权限）
      return Text("\xA3\xA8\xC3\xBB\xD3\xD0\xB6\xC1\xC8\xA1\xC8\xA8\xCF\xDE\xA3\xA9");
    case ImageFailure::kDirectory:  // （这是一个文件夹）
      return Text("\xA3\xA8\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0\xA3\xA9");
    case ImageFailure::kNotRegular:  // （不是普通文件）
      return Text("\xA3\xA8\xB2\xBB\xCA\xC7\xC6\xD5\xCD\xA8\xCE\xC4\xBC\xFE\xA3\xA9");
    case ImageFailure::kLocked:  // （文件正被其他程序写入）
      return Text(
          "\xA3\xA8\xCE\xC4\xBC\xFE\xD5\xFD\xB1\xBB\xC6\xE4\xCB\xFB\xB3\xCC\xD0\xF2\xD0\xB4\xC8\xEB"
          "\xA3\xA9");
    case ImageFailure::kEmpty:  // （文件是空的）
      return Text("\xA3\xA8\xCE\xC4\xBC\xFE\xCA\xC7\xBF\xD5\xB5\xC4\xA3\xA9");
    default:
      return {};
  }
}

}  // namespace

const Text kFileTooLargeReason{"\xCE\xC4\xBC\xFE\xCC\xAB\xB4\xF3"};  // 文件太大
const Text kOutOfMemoryReason{"\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3"};   // 内存不足

Text image_failure_reason(ImageFailure failure, const Text& path) {
  switch (failure) {
    case ImageFailure::kNone:
      return {};
    case ImageFailure::kNoPath:
      return kNoFileChosen;
    case ImageFailure::kChanged:
      return text_concat(kChangedWhileRead, path);
    default:
      return text_concat(kCannotRead, path, cause_of(failure));
  }
}

}  // namespace quillon
