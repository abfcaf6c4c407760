// The rates reader: never reads past the third field, whatever follows it.
#include "rates/ratesfile.h"

#include <QBuffer>

#include <cstdlib>

static RatesFile::ReadResult parse(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return RatesFile::parse(buffer);
}

static bool same(const RatesFile::ReadResult &a, const RatesFile::ReadResult &b)
{
    if (a.fieldsRead != b.fieldsRead)
        return false;
    for (int i = 0; i < a.fieldsRead; ++i)
        if (a.rates[i] != b.rates[i])
            return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the rest into a file and what may follow it.
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.isEmpty() ? 0 : data[0] % (rest.size() + 1);
    const QByteArray file = rest.left(split) + ',';
    const QByteArray after = rest.mid(split);

    const RatesFile::ReadResult read = parse(file);
    if (read.fieldsRead < 0 || read.fieldsRead > 3)
        std::abort();
    // Once three fields have ended, nothing after them changes what was read.
    if (read.complete() && !same(read, parse(file + after)))
        std::abort();
    // A file that reads completely writes back as one that reads the same.
    if (read.complete()) {
        const RatesFile::ReadResult again
            = parse(RatesFile::format(read.rates));
        if (!same(read, again))
            std::abort();
    }
    return 0;
}
