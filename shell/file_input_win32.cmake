# Files into the Win32 window's file box (included by shell/CMakeLists.txt on
# Windows): dropped from the file manager or pasted from the clipboard.
find_package(ZLIB REQUIRED)

quillon_library(quillon_file_input_win32
  SOURCES
    drop_message_filter_win32.cc
    dropped_paths_win32.cc
    file_box_paste_win32.cc
    file_drop_target_win32.cc
    file_dropped.cc
  DEPS quillon_pasting quillon_text comctl32 shell32 user32)

# The main window's hook for them.
quillon_library(quillon_file_input_hook_win32 SOURCES file_input_win32.cc
  DEPS quillon_file_input_win32 quillon_shell_win32)

# These open windows: they run under Wine with an X server (test-windows.sh
# starts one when there is no display), and carry the program's manifest (the
# subclassing calls come with common controls 6). The clipboard is one for the
# whole desktop, so its tests never run at the same time as another clipboard
# test.
quillon_test(file_drop_target_win32_test
  SOURCES file_drop_target_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_file_input_win32 LABELS window)
quillon_test(file_box_paste_win32_test
  SOURCES file_box_paste_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_file_input_win32 ZLIB::ZLIB LABELS window)
quillon_test(file_input_win32_test
  SOURCES file_input_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_file_input_hook_win32 LABELS window)
set_tests_properties(file_box_paste_win32_test file_input_win32_test PROPERTIES
  RESOURCE_LOCK clipboard)

# quillon.exe attaches them to its window.
if(TARGET quillon)
  target_link_libraries(quillon PRIVATE quillon_file_input_hook_win32)
endif()

# The real program against the loopback test forum, driven from outside as a
# user would (needs the program and the test forum built for Windows).
if(TARGET quillon AND TARGET quillon_test_forum)
  quillon_test(end_to_end_win32_test SOURCES end_to_end_win32_test.cc
    DEPS quillon_shell_logic quillon_test_forum LABELS window threaded TIMEOUT 180)
  add_dependencies(end_to_end_win32_test quillon)
  target_compile_definitions(end_to_end_win32_test PRIVATE
    QUILLON_IMAGE_HOST_BASE="${QUILLON_IMAGE_HOST_BASE}")
  set_tests_properties(end_to_end_win32_test PROPERTIES RESOURCE_LOCK clipboard)
endif()
