// The bridge between code page 936 path Texts and the names the platform's
// file functions take: UTF-8 bytes on POSIX systems, UTF-16 on Windows.
#pragma once

#include <filesystem>

#include "text/values.h"

namespace quillon {

// The path as the platform's file functions take it (UTF-8 on POSIX, UTF-16
// on Windows); empty for the empty Text.
std::filesystem::path native_path(const Text& path);
// A native file-system name converted back to a code page 936 Text
// (characters that have no 936 form come back as "?").
Text text_from_native_path(const std::filesystem::path& name);

}  // namespace quillon
