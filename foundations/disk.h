#pragma once

#include <sys/types.h>

#include <cstddef>

// The steps that put the program's files on the disk: the system's calls
// of the same names, each -1 with errno set where it fails. Whatever writes
// a file takes the disk it writes to (the system's unless told otherwise),
// so that a test can hand in one that fails at the step it chooses, as a
// failing or full disk would.
class Disk
{
public:
    virtual ~Disk() = default;

    virtual ssize_t write(int fd, const void *data, size_t size);
    virtual int fsync(int fd);
    // The descriptor is closed, failing or not.
    virtual int close(int fd);
    virtual int rename(const char *from, const char *to);
    virtual int unlink(const char *path);

    // The machine's own.
    static Disk &system();
};
