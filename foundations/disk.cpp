/*
 * Hands each step straight to the system's function of the same name; without the leading "::"
 * each of these methods would call itself.
 */
#include "foundations/disk.h"

#include <cstdio>
#include <unistd.h>

ssize_t Disk::write(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}

int Disk::fsync(int fd)
{
    return ::fsync(fd);
}

int Disk::close(int fd)
{
    return ::close(fd);
}

int Disk::rename(const char *from, const char *to)
{
    return ::rename(from, to);
}

int Disk::unlink(const char *path)
{
    return ::unlink(path);
}

Disk &Disk::system()
{
    static Disk disk;
    return disk;
}
