// Loaded ahead of the program's libraries (LD_PRELOAD): the program meets a file system that takes no file locks, as
// NFS without a lock daemon is.
#include <cerrno>

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
