// Reading and rewriting whole ini files: the platform's file calls beneath the
// private-profile reader and writer. Paths are code page 936 Texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "text/values.h"

namespace quillon {

// The whole file at path; nullopt when it cannot be read (a missing file
// included), is not a regular file or is larger than kMaxValueSize.
std::optional<std::string> read_ini_file(const Text& path);

// The new content of a file made from its old content (the empty string for a
// file that does not exist yet); nullopt when nothing is to be written.
using IniEdit = std::function<std::optional<std::string>(const std::string& old_content)>;

// Rewrites the file at path with edit's result and returns true when the new
// content is in place; false when edit gave nullopt, or on failure, which
// leaves the old content whole.
// - A file that the user made read-only (no write permission bit at all on
//   POSIX systems, the read-only attribute on Windows) is left alone: false,
//   even where the process could write it.
// - The new content goes to a temporary file beside the old one, is flushed
//   and renamed over it (rename(2); MoveFileExW replacing, write-through, on
//   Windows), so that a crash leaves the old or the new content, never a
//   mixture. On Windows a file that another program holds open cannot be
//   replaced; the replace is tried again for about a second. Where the folder does not allow new files but the file itself is
//   writable, the file is rewritten in place instead.
// - Temporary files left by an interrupted rewrite, of a process that no
//   longer runs, are removed first.
// - On POSIX systems a symbolic link stays a link: the file it points to is
//   rewritten.
// Rewrites of one file within the process must not run concurrently.
bool rewrite_ini_file(const Text& path, const IniEdit& edit);

}  // namespace quillon
