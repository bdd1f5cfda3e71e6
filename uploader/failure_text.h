// The plain-word reasons that follow "上传失败，" when an upload cannot be made,
// in code page 936.
#pragma once

#include "text/values.h"
#include "uploader/image_file.h"

namespace quillon {

// Why the image file at path (as the file field shows it) cannot be sent, for
// example "无法读取文件：/p/a.png（文件不存在）" or "文件在读取时被修改：/p/a.png".
// Empty for ImageFailure::kNone.
Text image_failure_reason(ImageFailure failure, const Text& path);

// "文件太大": the body would exceed the largest value.
extern const Text kFileTooLargeReason;
// "内存不足": the body could not be allocated.
extern const Text kOutOfMemoryReason;

}  // namespace quillon
