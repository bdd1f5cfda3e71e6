// Wine's ntdll exports wine_get_version; Windows' does not.
#include <windows.h>

#include "http/testing/host_system.h"

namespace quillon::testing {

bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace quillon::testing
