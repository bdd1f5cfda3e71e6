// A private-profile (ini) reader and writer: code page 936 bytes, CR LF lines,
// "[section]" lines and "key=value" lines. Zero bytes (such as the blank head
// of a newly sized file) are never taken for a section or a key.
#pragma once

#include <utility>
#include <vector>

#include "text/values.h"

namespace quillon {

// Longest value read back, in bytes.
inline constexpr int kMaxProfileValue = 10239;

// The value of key in section, at most kMaxProfileValue bytes; empty when the
// file, section or key is missing.
Text read_profile_string(const Text& section, const Text& key, const Text& path);
// The values of keys in section, in the order of keys, each as
// read_profile_string gives it; the file is read and walked once.
TextList read_profile_strings(const Text& section, const TextList& keys, const Text& path);
// Creates the file, section and key as needed, replaces an existing key's value
// in place and keeps every other byte. The file is rewritten as a whole (see
// rewrite_ini_file: a crash never leaves it half written, a read-only file is
// left alone). True on success.
bool write_profile_string(const Text& section, const Text& key, const Text& value,
                          const Text& path);
// Writes every key and value of entries into section in one rewrite of the
// file: the bytes write_profile_string would leave after one call per entry in
// turn, but a crash leaves all old or all new values. Entries that cannot be
// written on one line are skipped. True when the others were written.
bool write_profile_strings(const Text& section, const std::vector<std::pair<Text, Text>>& entries,
                           const Text& path);

}  // namespace quillon
