// Streams over a file or over memory.

#include "platform/linux/object.h"
#include "platform/text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelto::runtime;

namespace {

// Wraps a file descriptor as a COM stream, whether it belongs to a file on disk or to memory. Both
// creating functions pass a freshly opened descriptor to Adopt, which gives it to a FileStream,
// and the last Release closes it. Reads and writes share one loop, and position and size are left
// to the kernel. Failures are taken from errno, so this must run before another call can change
// it.
HRESULT LastFailure()
{
    return HRESULT_FROM_WIN32(ErrorFromErrno(errno));
}

// Repeats a read or write until all is done, the file ends or a call fails.
template <class Byte, class Call>
HRESULT Transfer(Call call, int file, Byte* data, ULONG size, ULONG* transferred)
{
    ULONG done = 0;
    // Starts at 1 so that a request for no bytes, which skips the loop, counts as success.
    ssize_t step = 1;
    // A call broken off by a signal is repeated, and a short one goes on from where it stopped.
    // With 100 bytes wanted and 60 left in the file, the steps are 60 and 0, which gives S_OK and
    // a count of 60.
    while (done < size && (step = TEMP_FAILURE_RETRY(call(file, data + done, size - done))) > 0)
        done += step;
    // Reported even on failure, as some bytes may have been moved before it.
    if (transferred)
        *transferred = done;
    return step < 0 ? LastFailure() : S_OK;
}

class FileStream final : public Object<IStream> {
public:
    explicit FileStream(int file) : m_file{file} {}
    ~FileStream() override { close(m_file); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return Offer<IStream, ISequentialStream>(this, iid, object);
    }

    HRESULT Read(void* data, ULONG size, ULONG* done) override
    {
        return Transfer(read, m_file, static_cast<BYTE*>(data), size, done);
    }

    HRESULT Write(const void* data, ULONG size, ULONG* done) override
    {
        return Transfer(write, m_file, static_cast<const BYTE*>(data), size, done);
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        // The origin goes to lseek unchanged, which works only while both sets of constants agree.
        static_assert(STREAM_SEEK_CUR == SEEK_CUR && STREAM_SEEK_END == SEEK_END);
        const off_t reached = lseek(m_file, move.QuadPart, static_cast<int>(origin));
        if (reached < 0)
            return LastFailure();
        if (position)
            position->QuadPart = reached;
        return S_OK;
    }

    // Growing the file fills the new part with zeros, and the position stays where it was.
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        return ftruncate(m_file, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : LastFailure();
    }

    // Fills in type and size and leaves the other fields zero. The name is null whatever the flag
    // asks for.
    HRESULT Stat(STATSTG* status, DWORD) override
    {
        struct stat file {};
        if (fstat(m_file, &file) != 0)
            return LastFailure();
        *status = {.type = STGTY_STREAM, .cbSize = {static_cast<ULONGLONG>(file.st_size)}};
        return S_OK;
    }

    HRESULT Commit(DWORD) override { return fsync(m_file) == 0 ? S_OK : LastFailure(); }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    const int m_file;
};

// Takes ownership of the descriptor. A negative one means that opening failed, and the reason is
// still in errno.
HRESULT Adopt(int file, IStream** stream)
{
    *stream = file < 0 ? nullptr : new FileStream{file};
    return *stream ? S_OK : LastFailure();
}

} // namespace

HRESULT CreateStreamOnHGlobal(HANDLE, BOOL, IStream** stream)
{
    // An anonymous file in memory, which goes away once its last descriptor is closed. The given
    // handle is ignored, so the stream starts empty.
    return Adopt(memfd_create("stream", MFD_CLOEXEC), stream);
}

HRESULT SHCreateStreamOnFileW(LPCWSTR path, DWORD mode, IStream** stream)
{
    if (!path || !stream)
        return E_INVALIDARG;
    // Reading has no bit of its own in the mode: it is what remains when neither of the other two
    // is set.
    const int access = mode & STGM_READWRITE ? O_RDWR : mode & STGM_WRITE ? O_WRONLY : O_RDONLY;
    // Creating also empties a file that exists. Without this flag a missing file is an error.
    const int creation = mode & STGM_CREATE ? O_CREAT | O_TRUNC : 0;
    return Adopt(open(zelto::ToPath(path).c_str(), access | creation | O_CLOEXEC, 0666), stream);
}
