#include "standardstreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool is_closed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

void plug(int fd)
{
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
    }
}

} // namespace

StandardStreams::StandardStreams()
{
    const bool error_closed = is_closed(STDERR_FILENO);
    input_closed = is_closed(STDIN_FILENO);
    output_closed = is_closed(STDOUT_FILENO);
    if (input_closed)
        plug(STDIN_FILENO);
    if (output_closed)
        plug(STDOUT_FILENO);
    if (error_closed)
        plug(STDERR_FILENO);
}
