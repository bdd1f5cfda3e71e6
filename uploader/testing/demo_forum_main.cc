// quillon_demo_forum: the test forum on 127.0.0.1 for trying the window by hand.
//
//   quillon_demo_forum [--port N] [--seed-settings CONFIG_INI]
//
// --port N listens on that port of 127.0.0.1; 0 (the default) lets the OS pick
// one. --seed-settings writes the forum's address and the demo account into a
// settings file, so the window starts filled in. Serves until Ctrl+C (SIGINT
// or SIGTERM on POSIX systems; a console control event on Windows).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "uploader/controls.h"
#include "uploader/native_path.h"
#include "uploader/profile_ini.h"
#include "uploader/settings_file.h"
#include "uploader/testing/demo_forum_platform.h"
#include "uploader/testing/test_forum.h"

namespace {

constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoPassword = "demo";
constexpr std::int32_t kNewSettingsFileSize = 10240;

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--port N] [--seed-settings CONFIG_INI]\n", program);
  return 2;
}

// Writes the site, account and password the way a successful login saves them.
bool seed_settings(const std::filesystem::path& file, const std::string& site) {
  using namespace quillon;
  const Text path = text_from_native_path(file);
  if (!is_existing_file(path)) create_sized_file(path, kNewSettingsFileSize);
  return write_profile_string(kSettingsSection, kSiteBox, Text(site), path) &&
         write_profile_string(kSettingsSection, kAccountBox, Text(kDemoUser), path) &&
         write_profile_string(kSettingsSection, kPasswordBox, Text(kDemoPassword), path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> arguments =
      quillon::testing::program_arguments(argc, argv);
  long port = 0;
  std::filesystem::path settings;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // UTF-8 on every platform: converting a wide argument never fails.
    const std::u8string argument = arguments[i].u8string();
    if (argument == u8"--port" && i + 1 < arguments.size()) {
      const std::u8string utf8_value = arguments[++i].u8string();
      const std::string value(utf8_value.begin(), utf8_value.end());
      char* end = nullptr;
      port = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) return usage(argv[0]);
    } else if (argument == u8"--seed-settings" && i + 1 < arguments.size()) {
      settings = arguments[++i];
    } else {
      return usage(argv[0]);
    }
  }

  // Before the server starts its threads.
  quillon::testing::prepare_for_stop();

  quillon::testing::ForumOptions options;
  options.accounts = {{kDemoUser, kDemoPassword, "/u/demo"}};
  options.server.port = static_cast<std::uint16_t>(port);
  quillon::testing::TestForum forum(options);
  if (forum.port() == 0) {
    std::fprintf(stderr, "quillon_demo_forum: could not listen on 127.0.0.1:%ld\n", port);
    return 1;
  }
  if (!settings.empty() && !seed_settings(settings, forum.base_url())) {
    std::fprintf(stderr, "quillon_demo_forum: could not write the settings file\n");
    return 1;
  }
  std::printf("Demo forum listening on %s\n", forum.base_url().c_str());
  std::printf("Account: %s  Password: %s\n", kDemoUser, kDemoPassword);
  std::fflush(stdout);

  quillon::testing::wait_for_stop();
  return 0;
}
