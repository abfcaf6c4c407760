#pragma once

#include "foundations/disk.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

// A disk that fails as a failing or full one would, at the step a test
// chooses: handed to whatever writes the files under test. While a Fault
// laid on it lives, a write that stops after `after` bytes, or the
// `after`+1-th sync, close, rename or removal from then, fails with
// `error`: once, or every time (a disk that stays full) until the fault
// goes. Several may be laid at once; without one it is the system's disk.
class FailingDisk final : public Disk
{
public:
    // ShortWrite: a write takes no more than `after` bytes, with no error,
    // as a disk may; the next is taken whole.
    enum class At { Write, ShortWrite, Sync, Close, Rename, Remove };
    enum class Times { Once, Always };

    class Fault
    {
    public:
        Fault(FailingDisk &disk, At at, qint64 after = 0, int error = EIO, Times times = Times::Once)
            : m_disk(disk), m_at(at), m_error(error), m_always(times == Times::Always),
              m_bytesLeft(at == At::Write || at == At::ShortWrite ? after : 0),
              m_countdown(at == At::Write || at == At::ShortWrite ? 0 : int(after)), m_outer(disk.m_faults)
        {
            disk.m_faults = this;
        }
        ~Fault() { m_disk.m_faults = m_outer; }
        Fault(const Fault &) = delete;
        Fault &operator=(const Fault &) = delete;

        bool hasFailed() const { return m_failed; }

    private:
        friend class FailingDisk;
        bool spent() const { return m_failed && !m_always; }
        bool fail()
        {
            m_failed = true;
            errno = m_error;
            return true;
        }

        FailingDisk &m_disk;
        At m_at;
        int m_error;
        bool m_always;
        qint64 m_bytesLeft;
        int m_countdown;
        bool m_failed = false;
        Fault *m_outer;
    };

    ssize_t write(int fd, const void *data, size_t size) override
    {
        for (Fault *fault = m_faults; fault; fault = fault->m_outer) {
            if (fault->m_at == At::ShortWrite && !fault->spent()) {
                fault->m_failed = true;
                return Disk::write(fd, data, size_t(std::min<qint64>(qint64(size), fault->m_bytesLeft)));
            }
            if (fault->m_at != At::Write || fault->spent())
                continue;
            // The disk takes the bytes up to the fault, then refuses the rest.
            if (fault->m_bytesLeft <= 0) {
                fault->fail();
                return -1;
            }
            size = size_t(std::min<qint64>(qint64(size), fault->m_bytesLeft));
            const ssize_t wrote = Disk::write(fd, data, size);
            if (wrote > 0)
                fault->m_bytesLeft -= wrote;
            return wrote;
        }
        return Disk::write(fd, data, size);
    }
    int fsync(int fd) override { return failsNow(At::Sync) ? -1 : Disk::fsync(fd); }
    int close(int fd) override
    {
        if (failsNow(At::Close)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return Disk::close(fd);
    }
    int rename(const char *from, const char *to) override
    {
        ++renames;
        return failsNow(At::Rename) ? -1 : Disk::rename(from, to);
    }
    // Files replaced whole (each through a rename), failed or not.
    int renames = 0;
    int unlink(const char *path) override { return failsNow(At::Remove) ? -1 : Disk::unlink(path); }

private:
    bool failsNow(At at)
    {
        for (Fault *fault = m_faults; fault; fault = fault->m_outer) {
            if (fault->m_at != at || fault->spent() || fault->m_countdown-- > 0)
                continue;
            return fault->fail();
        }
        return false;
    }

    Fault *m_faults = nullptr;
};
