// Loaded before the C library into a program under test, this makes the program's writes to one
// file fail with EIO from an offset on, as a disk that cannot write a sector would.
// ZELTO_BROKEN_FILE names the file, as /proc shows its path; ZELTO_BROKEN_FROM gives the offset.

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Breaks(int descriptor, std::size_t size)
{
    const char* name = std::getenv("ZELTO_BROKEN_FILE");
    const char* from = std::getenv("ZELTO_BROKEN_FROM");
    if (!name || !from)
        return false;
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path);
    if (length <= 0 || std::size_t(length) != std::strlen(name) ||
        std::memcmp(path, name, length) != 0)
        return false;
    const off_t at = lseek(descriptor, 0, SEEK_CUR);
    return at >= 0 && at + off_t(size) > std::strtoll(from, nullptr, 10);
}

template <class Function>
Function* Next(Function*, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The project hides what it does not export, and these two have to replace the C library's.
extern "C" [[gnu::visibility("default")]] ssize_t write(int descriptor, const void* data,
                                                        std::size_t size)
{
    static const auto next = Next(&write, "write");
    if (Breaks(descriptor, size)) {
        errno = EIO;
        return -1;
    }
    return next(descriptor, data, size);
}

extern "C" [[gnu::visibility("default")]] ssize_t writev(int descriptor, const iovec* parts,
                                                         int count)
{
    static const auto next = Next(&writev, "writev");
    std::size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += parts[i].iov_len;
    if (Breaks(descriptor, size)) {
        errno = EIO;
        return -1;
    }
    return next(descriptor, parts, count);
}
