/*
 * Closes a UniqueFd's descriptor with POSIX close and hands back close's result.
 */
#include <unistd.h>

#include "text/unique_fd.h"

namespace quillon {

int UniqueFd::close_fd(int fd) { return ::close(fd); }

}  // namespace quillon
