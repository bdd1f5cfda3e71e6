// Whole-file reading and rewriting of ini files with POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/unique_fd.h"
#include "uploader/ini_file.h"
#include "uploader/native_path.h"

namespace quillon {
namespace {

std::optional<std::string> read_whole_file(const std::string& name) {
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxValueSize) {
    return std::nullopt;
  }
  std::string data;
  // One allocation of the size seen; a file that grows meanwhile still reads
  // whole, up to the largest value.
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxValueSize)) {
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The name a rewrite must replace: the target of a symbolic link, so that the
// link itself survives the rename.
std::string resolve_target(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return name;
}

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string base_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Temporary files are named "." + base + ".tmp-" + pid + "-" + counter.
std::string temp_prefix(const std::string& base) { return "." + base + ".tmp-"; }

// Removes the temporary files of earlier rewrites of base in dir whose process
// is gone (or is this one: the caller holds the in-process guard, so none of
// this process's own is in use).
void remove_stale_temps(const std::string& dir, const std::string& base) {
  const std::string prefix = temp_prefix(base);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || end == rest.data() || *end != '-' || pid <= 0) continue;
    const bool gone = pid == ::getpid() ||
                      (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone) ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

// A file that no one may write: the user made it read-only.
bool marked_read_only(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

enum class TempResult { kReplaced, kFailed, kFolderNotWritable };

// The data goes to a new file in the same directory, is flushed to disk and
// then renamed over the old name, so readers and a crash see either the old or
// the new content, never a part of it.
TempResult replace_through_temp(const std::string& name, std::string_view data,
                                const struct stat* old_stat) {
  static std::atomic<unsigned> counter{0};
  const std::string dir = directory_of(name);
  const std::string base = base_of(name);
  remove_stale_temps(dir, base);
  const std::string temp = dir + "/" + temp_prefix(base) + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1));

  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    return errno == EACCES || errno == EPERM || errno == EROFS ? TempResult::kFolderNotWritable
                                                               : TempResult::kFailed;
  }
  bool ok = true;
  if (old_stat != nullptr) ok = ::fchmod(fd.get(), old_stat->st_mode & 07777) == 0;
  ok = ok && write_all(fd.get(), data);
  ok = ok && ::fsync(fd.get()) == 0;
  ok = (fd.reset() == 0) && ok;
  ok = ok && ::rename(temp.c_str(), name.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return TempResult::kFailed;
  }
  // Make the rename itself durable; a failure here leaves a complete file.
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.valid()) ::fsync(dir_fd.get());
  return TempResult::kReplaced;
}

// Writes data over the existing file and cuts it to data's length: the one way
// to save into a folder that takes no new files. Not atomic, so only used then.
bool rewrite_in_place(const std::string& name, std::string_view data) {
  UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return false;
  bool ok = write_all(fd.get(), data);
  ok = ok && ::ftruncate(fd.get(), static_cast<off_t>(data.size())) == 0;
  ok = ok && ::fsync(fd.get()) == 0;
  return (fd.reset() == 0) && ok;
}

}  // namespace

std::optional<std::string> read_ini_file(const Text& path) {
  const std::string name = native_path(path);
  if (name.empty()) return std::nullopt;
  return read_whole_file(name);
}

bool rewrite_ini_file(const Text& path, const IniEdit& edit) {
  const std::string native = native_path(path);
  if (native.empty()) return false;
  const std::string target = resolve_target(native);
  struct stat old_stat {};
  const bool existed = ::stat(target.c_str(), &old_stat) == 0;
  if (existed && (!S_ISREG(old_stat.st_mode) || marked_read_only(old_stat))) return false;
  std::string old_content;
  if (existed) {
    std::optional<std::string> old = read_whole_file(target);
    if (!old) return false;
    old_content = std::move(*old);
  }
  const std::optional<std::string> updated = edit(old_content);
  if (!updated) return false;
  switch (replace_through_temp(target, *updated, existed ? &old_stat : nullptr)) {
    case TempResult::kReplaced:
      return true;
    case TempResult::kFolderNotWritable:
      return existed && ::access(target.c_str(), W_OK) == 0 && rewrite_in_place(target, *updated);
    case TempResult::kFailed:
      return false;
  }
  return false;
}

}  // namespace quillon
