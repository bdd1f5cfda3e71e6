# Shared build settings for every Quillon target.

option(QUILLON_WERROR "Treat compiler warnings in Quillon's own code as errors" OFF)

# Warnings for our own code only.
function(quillon_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(QUILLON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# quillon_library(name SOURCES ... DEPS ...): one static library per subsystem,
# with include paths rooted at the project ("text/text.h").
function(quillon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quillon_warnings(${name})
endfunction()

# quillon_test(name SOURCES ... DEPS ... [LABELS ...] [ENVIRONMENT ...]
#              [TIMEOUT seconds] [QT | PLAIN] [GMOCK]): one test program, registered
# with CTest under its own name. By default it is a GoogleTest program linked with
# gtest_main; GMOCK adds gmock for tests that use its matchers. QT makes it a Qt Test
# program (QTEST_MAIN, moc run over its sources); PLAIN leaves main to the test. CTest
# starts every test in the build folder of the CMakeLists.txt that declares it, so
# tests of one folder share a working directory: a test that writes files makes its
# own temporary folder.
function(quillon_test name)
  cmake_parse_arguments(ARG "QT;PLAIN;GMOCK" "TIMEOUT" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  elseif(NOT ARG_PLAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
  if(ARG_GMOCK)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  quillon_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
