// What tests can do to files on each platform: change an image that ImageFile
// holds open, make a named pipe. Each platform's answer is in
// platform_files_<platform>.cc.
#pragma once

#include <string>

namespace quillon::testing {

// True where the held image cannot be appended to or cut short: on Windows
// it is shared for reading only (image_file_win32_test checks that writers
// are kept out); on POSIX systems only writers that take the lock wait, so
// plain writes go through.
bool held_image_refuses_writers();

// Moves the file's modification time an hour back, as a program may do while
// the image is held (on Windows with attribute-writing access alone, which
// the read-only share mode does not refuse). True when it was moved.
bool move_write_time_back(const std::string& name);

// Makes a named pipe with no writer at name (ASCII): true when it was made;
// false where the file system holds no pipes (Windows, whose pipes live under
// \\.\pipe\ and are tested in image_file_win32_test). Where pipes exist, a
// failure to make one fails the calling test.
bool make_named_pipe(const std::string& name);

}  // namespace quillon::testing
