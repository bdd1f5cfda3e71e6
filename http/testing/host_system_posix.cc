/*
 * Reports that the program never runs under Wine on this system.
 */
#include "http/testing/host_system.h"

namespace quillon::testing {

bool running_under_wine() { return false; }

}  // namespace quillon::testing
