# Settings for the Windows build (mingw-w64, see mingw-w64-x86_64.cmake):
# the native Win32 window instead of the Qt one, no benchmarks yet,
# GoogleTest built from its sources, and every test program run under Wine in
# a prefix inside the build tree.

# GCC 12's libstdc++ for mingw-w64 warns falsely (-Wrestrict, GCC bug 105329)
# about ordinary string concatenations such as "a" + std::to_string(n) when
# optimising; the warning is off for this build only.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)

set(QUILLON_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Each build tree has its own Wine prefix, made on the first test run.
set(QUILLON_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix the tests run in")
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${PROJECT_SOURCE_DIR}/cmake/wine-run.sh;--prefix;${QUILLON_WINEPREFIX}")
endif()

# GoogleTest for Windows, from the sources Debian ships (package googletest).
set(QUILLON_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUILLON_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
