# The native Win32 window (included by shell/CMakeLists.txt on Windows).

# The window, its services, its skin and its file dialog; the handlers' work
# comes in through WindowActions, so this needs only the window texts of the
# upload client.
quillon_library(quillon_shell_win32
  SOURCES
    control_skin_win32.cc
    main_window_win32.cc
    open_dialog_win32.cc
    ui_calls_win32.cc
    window_services_win32.cc
  DEPS quillon_shell_logic quillon_window_texts comctl32 comdlg32 gdi32 user32)

# The program's icon and manifest, linked into every program that shows the
# window (a resource in a static library would be dropped by the linker). The
# manifest's common controls 6 also give the subclassing calls the skin uses.
set(QUILLON_WINDOW_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quillon_win32.rc)
set_source_files_properties(${QUILLON_WINDOW_RESOURCES} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/icon.ico;${CMAKE_CURRENT_SOURCE_DIR}/quillon.manifest")

# The window's tests show real windows: they need a display (Xvfb under Wine,
# see cmake/wine-run.sh).
quillon_test(main_window_win32_test SOURCES main_window_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_shell_win32 LABELS threaded window TIMEOUT 120)
# The clipboard is one for the whole desktop.
set_tests_properties(main_window_win32_test PROPERTIES RESOURCE_LOCK clipboard)

# quillon.exe: one file, no DLL beyond Windows' own, no console.
if(TARGET quillon_shell_actions)
  add_executable(quillon WIN32 main_win32.cc program_win32.cc ${QUILLON_WINDOW_RESOURCES})
  target_link_libraries(quillon PRIVATE quillon_shell_win32 quillon_shell_actions)
  quillon_warnings(quillon)
endif()

# A plain program: it ends the process itself, as the real program does.
quillon_test(shutdown_win32_test PLAIN SOURCES shutdown_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_shell_win32 LABELS threaded window TIMEOUT 90)

# Shows the window and saves a picture of it (see tools/show_window_win32.cc).
add_executable(quillon_show_window EXCLUDE_FROM_ALL tools/show_window_win32.cc
  tools/screen_picture_win32.cc
  ${QUILLON_WINDOW_RESOURCES})
target_link_libraries(quillon_show_window PRIVATE quillon_shell_win32)
target_link_options(quillon_show_window PRIVATE -municode)
quillon_warnings(quillon_show_window)

# The system's own file-open dialog, answered by a timer on the test's thread.
# Its first opening in a fresh prefix takes Wine most of a minute.
quillon_test(open_dialog_win32_test SOURCES open_dialog_win32_test.cc ${QUILLON_WINDOW_RESOURCES}
  DEPS quillon_shell_win32 LABELS window TIMEOUT 240)

# Times a program from its start to its first visible window, and can save a
# picture of that window (see tools/time_start_win32.cc).
add_executable(quillon_time_start EXCLUDE_FROM_ALL tools/time_start_win32.cc
  tools/screen_picture_win32.cc)
target_include_directories(quillon_time_start PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(quillon_time_start PRIVATE -municode)
quillon_warnings(quillon_time_start)

# The window with the program's handlers against the loopback test forum.
if(TARGET quillon_shell_actions AND TARGET quillon_test_forum)
  quillon_test(window_upload_win32_test SOURCES window_upload_win32_test.cc
    ${QUILLON_WINDOW_RESOURCES}
    DEPS quillon_shell_win32 quillon_shell_actions quillon_test_forum LABELS threaded window
    TIMEOUT 120)
  set_tests_properties(window_upload_win32_test PROPERTIES RESOURCE_LOCK clipboard)
endif()
