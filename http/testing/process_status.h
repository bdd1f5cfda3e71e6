// Memory figures of the running process as Linux's /proc tells them, for
// tests that watch what an exchange costs.
#pragma once

#include <fstream>
#include <string>

namespace quillon::testing {

// The figure of the /proc/self/status line starting with key (such as
// "VmRSS:"), in MiB; -1 when the line is missing (no /proc on this system).
inline double status_mib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  }
  return -1;
}

}  // namespace quillon::testing
