// What the demo forum needs of the platform: its arguments as native paths
// and a wait for the user's stop (Ctrl+C, or a request to end the process).
// Each platform's is in demo_forum_<platform>.cc.
#pragma once

#include <filesystem>
#include <vector>

namespace quillon::testing {

// The program's arguments after its name, as the platform's native strings
// (on Windows from the wide command line, so any character survives).
std::vector<std::filesystem::path> program_arguments(int argc, char** argv);

// Makes wait_for_stop() return on Ctrl+C or a request to end; call it before
// any other thread starts.
void prepare_for_stop();
// Returns once a stop has been asked for.
void wait_for_stop();

}  // namespace quillon::testing
