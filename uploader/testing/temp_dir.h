// A fresh directory for one test, removed with everything in it afterwards,
// and small helpers to read and write whole files in it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "text/values.h"

namespace quillon::testing {

class TempDir {
 public:
  // A new folder under the system's temporary folder, which only its owner
  // may enter (as mkdtemp makes it); path() is empty when none could be made.
  TempDir() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "quillon-%012llx",
                    static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
      const std::filesystem::path candidate = base / name;
      if (!std::filesystem::create_directory(candidate, error)) continue;
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      path_ = candidate.string();
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's own path (ASCII), without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + the platform's separator ('/', or '\' on Windows) + name, as a
  // native narrow name and as a Text (ASCII names only).
  std::string file(const std::string& name) const { return path_ + kSeparator + name; }
  Text text(const std::string& name) const { return Text(file(name)); }
  // The file name inside the directory from a UTF-8 name, as the platform's
  // native path (UTF-16 on Windows): for names beyond ASCII.
  std::filesystem::path native(const std::string& utf8_name) const {
    return std::filesystem::path(path_) /
           std::filesystem::path(std::u8string(utf8_name.begin(), utf8_name.end()));
  }

  static constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

 private:
  std::string path_;
};

// Whole files by name: an ASCII std::string, or a native path for other
// names.
inline std::string read_file_bytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string read_file_bytes(const std::string& name) {
  return read_file_bytes(std::filesystem::path(name));
}

inline void write_file_bytes(const std::filesystem::path& name, const std::string& data) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}
inline void write_file_bytes(const std::string& name, const std::string& data) {
  write_file_bytes(std::filesystem::path(name), data);
}

}  // namespace quillon::testing
