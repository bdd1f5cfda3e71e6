// What the test programs need to know about the system they run on.
#pragma once

namespace quillon::testing {

// True when the program runs under Wine rather than on Windows itself (always
// false on other systems), for the few cases where Wine's libraries behave
// differently from Windows' and a test has to allow for it.
bool running_under_wine();

}  // namespace quillon::testing
