// The file writer. A muxer writes through the IStream of its pin, on any thread, and may go on
// after this filter has stopped: the file closes when the last such stream is released.

#include "baseclasses/input_pin.h"
#include "baseclasses/seeking.h"
#include "baseclasses/task_memory.h"
#include "companion/filters/creators.h"
#include "platform/text.h"

#include <cerrno>
#include <fstream>

namespace zelto::companion {
namespace {

// Call it straight after the failing operation, before anything else can change errno. A code not
// listed here, zero included, gives the caller's own result.
HRESULT FailureFromErrno(HRESULT otherwise)
{
    switch (errno) {
    case ENOSPC:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EIO:
        return HRESULT_FROM_WIN32(ERROR_IO_DEVICE);
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EISDIR:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    default:
        return otherwise;
    }
}

// Unbuffered, so that the write that fails is the one that says so.
class OutputFile {
public:
    HRESULT Create(const std::filesystem::path& path)
    {
        const std::scoped_lock lock{m_lock};
        // A filebuf that is already open refuses to open again, and its buffering has to be set
        // before any reading or writing.
        m_file.close();
        m_file.pubsetbuf(nullptr, 0);
        m_path = path;
        if (m_file.open(path, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary))
            return S_OK;
        return FailureFromErrno(E_FAIL);
    }

    // The users are the pin while active and each PinStream. With the pin running and one stream
    // out the count is 2; stopping leaves 1 and the file open, and releasing the stream closes it.
    void Retain()
    {
        const std::scoped_lock lock{m_lock};
        ++m_users;
    }

    void Release()
    {
        const std::scoped_lock lock{m_lock};
        if (--m_users == 0)
            m_file.close();
    }

    // Calls `use` with the open file and its path.
    template <class Use>
    HRESULT With(Use use)
    {
        // Held for the whole of `use`, so a call sees no other thread move the position. The mutex
        // is not recursive: `use` must not call back into this object.
        const std::scoped_lock lock{m_lock};
        // Otherwise an error left from earlier work on this thread could be taken for the cause of
        // a new failure.
        errno = 0;
        return m_file.is_open() ? Guarded([&] { return use(m_file, m_path); }) : VFW_E_WRONG_STATE;
    }

private:
    std::mutex m_lock;
    std::filebuf m_file;
    // Kept for resizing, which a filebuf cannot do.
    std::filesystem::path m_path;
    int m_users = 0;
};

// Made for each query, so that the file knows when nobody can write to it any more.
class PinStream : public ComObject<Chain<IStream, ISequentialStream>> {
public:
    PinStream(IPin* pin, OutputFile& file) : m_pin(pin), m_file(file) { m_file.Retain(); }
    // This body runs before m_pin is let go, so the file it refers to still exists.
    ~PinStream() override { m_file.Release(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // The stream counts as part of the pin, so queries go there. Asking it for IStream
        // therefore gives another stream, not this one.
        return m_pin->QueryInterface(iid, object);
    }

    STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override
    {
        SetOut(read, 0);
        return m_file.With([&](std::filebuf& file, const auto&) {
            // Reaching the end is no failure: asking for 100 bytes with 40 left gives S_OK and a
            // count of 40.
            SetOut(read, file.sgetn(static_cast<char*>(data), size));
            return S_OK;
        });
    }

    STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override
    {
        SetOut(written, 0);
        return m_file.With([&](std::filebuf& file, const auto&) {
            const std::streamsize count = file.sputn(static_cast<const char*>(data), size);
            // The count is set even when the write falls short, so the caller learns how much went
            // in.
            SetOut(written, count);
            return count == static_cast<std::streamsize>(size) ? S_OK
                                                               : FailureFromErrno(STG_E_WRITEFAULT);
        });
    }

    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        return m_file.With([&](std::filebuf& file, const auto&) {
            // In the order of STREAM_SEEK_SET, STREAM_SEEK_CUR and STREAM_SEEK_END, which are 0, 1
            // and 2. From the end, a move of -10 in a file of 100 bytes reaches 90; an origin of 3
            // or more fails.
            constexpr std::ios::seekdir kOrigins[] = {std::ios::beg, std::ios::cur, std::ios::end};
            const std::streamoff reached =
                origin < std::size(kOrigins)
                    ? std::streamoff(file.pubseekoff(move.QuadPart, kOrigins[origin]))
                    : -1;
            if (reached >= 0 && position)
                position->QuadPart = reached;
            return reached >= 0 ? S_OK : STG_E_INVALIDFUNCTION;
        });
    }

    STDMETHODIMP SetSize(ULARGE_INTEGER size) override
    {
        return m_file.With([&](std::filebuf&, const std::filesystem::path& path) {
            std::error_code error;
            std::filesystem::resize_file(path, size.QuadPart, error);
            return error ? FailureFromErrno(STG_E_WRITEFAULT) : S_OK;
        });
    }

    STDMETHODIMP Stat(STATSTG* status, DWORD) override
    {
        if (!status)
            return E_POINTER;
        return m_file.With([&](std::filebuf& file, const auto&) {
            // The size is found by going to the end, so the old position has to be restored or the
            // next write would land there.
            const std::streampos here = file.pubseekoff(0, std::ios::cur);
            const std::streamoff end = file.pubseekoff(0, std::ios::end);
            *status = {};
            status->type = STGTY_STREAM;
            status->cbSize.QuadPart = end;
            status->grfMode = STGM_READWRITE;
            return end >= 0 && file.pubseekpos(here) == here ? S_OK : STG_E_INVALIDFUNCTION;
        });
    }

    // Writes are not buffered here, so nothing is waiting to be committed.
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    const ComPtr<IPin> m_pin; // Keeps the file's owner alive.
    OutputFile& m_file;
};

// Bytes arrive in two ways, through the streams it hands out and through samples given to Receive.
// Both go through a PinStream to the same OutputFile.
class WriterPin : public CRenderedInputPin {
public:
    WriterPin(CBaseFilter& filter, const std::wstring& fileName)
        : CRenderedInputPin(filter, L"in"), m_fileName(fileName)
    {
    }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IStream && iid != IID_ISequentialStream)
            return CRenderedInputPin::NonDelegatingQueryInterface(iid, object);
        // IStream is not an interface of the pin object itself; a fresh stream is made, and it
        // holds the file open until released.
        return Guarded([&] { return GetInterface(NewStream(), object); });
    }

    HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }

    HRESULT Active() override
    {
        // Creating the file comes first, so a path that cannot be opened fails the start before
        // the pin counts as a user.
        RETURN_IF_FAILED(m_file.Create(ToPath(m_fileName)));
        m_file.Retain();
        return CRenderedInputPin::Active();
    }

    HRESULT Inactive() override
    {
        // Gives up only the pin's own use; a muxer still holding a stream can go on to finish its
        // header or index.
        m_file.Release();
        return CRenderedInputPin::Inactive();
    }

    // The start time of a sample of a byte stream is its place in the file.
    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        // Anything but S_OK, S_FALSE included, means the sample is not to be written.
        if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
            return hr;
        const HRESULT written = Guarded([&] {
            const ComPtr<IStream> stream = NewStream();
            LARGE_INTEGER place{};
            place.QuadPart = SampleProps().tStart;
            // A start time of 4096 puts the data at byte 4096, which lets a muxer go back over
            // what it wrote. Samples of other types, or without a time, follow on from the current
            // position.
            if (CurrentMediaType().majortype == MEDIATYPE_Stream &&
                SampleProps().dwSampleFlags & AM_SAMPLE_TIMEVALID)
                RETURN_IF_FAILED(stream->Seek(place, STREAM_SEEK_SET, nullptr));
            const std::span<const BYTE> data = SampleData(sample);
            return stream->Write(data.data(), static_cast<ULONG>(data.size()), nullptr);
        });
        // A failure during the run stops the graph; once the filter has stopped, it is only
        // returned.
        return FAILED(written) && !Filter().IsStopped() ? Filter().AbortStreaming(written)
                                                        : written;
    }

private:
    // The stream holds a reference to this pin, so the pin must not keep one for itself or neither
    // would ever be freed.
    ComPtr<IStream> NewStream() { return MakeObject<PinStream>(this, m_file); }

    // Refers to the filter's own string, so a name set while stopped is the one the next start
    // opens.
    const std::wstring& m_fileName;
    OutputFile m_file;
};

class FileWriter : public Implements<CBaseFilter, Chain<IFileSinkFilter2, IFileSinkFilter>,
                                     IAMFilterMiscFlags, CPosPassThru> {
public:
    explicit FileWriter(IUnknown* outer) : Implements(outer, CLSID_FileWriter) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }
    STDMETHODIMP_(ULONG) GetMiscFlags() override
    {
        return m_pin.IsConnected() ? AM_FILTER_MISC_FLAGS_IS_RENDERER : 0;
    }

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override
    {
        if (!name)
            return E_POINTER;
        return Guarded([&] {
            CAutoLock lock(StateLock());
            // Active reads the name through a reference, so it may change only while stopped. The
            // disk is not touched until then.
            if (!IsStopped())
                return VFW_E_NOT_STOPPED;
            m_fileName = name;
            return S_OK;
        });
    }

    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override
    {
        CAutoLock lock(StateLock());
        if (type)
            *type = {};
        // Without a name yet, the caller gets a null one.
        return m_fileName.empty() ? SetOut(name, nullptr) : CopyToTaskMemory(m_fileName, name);
    }

    // Every run starts with an empty file, whatever the mode.
    STDMETHODIMP SetMode(DWORD flags) override
    {
        // AM_FILE_OVERWRITE is 1, so 0 and 1 are accepted while 2 or 3 is refused.
        return flags & ~DWORD{AM_FILE_OVERWRITE} ? E_INVALIDARG : S_OK;
    }
    STDMETHODIMP GetMode(DWORD* flags) override { return SetOut(flags, AM_FILE_OVERWRITE); }

private:
    // Seeking requests are passed to the filter connected here.
    IPin* UpstreamPin() override { return m_pin.GetConnected(); }

    // Declared before the pin, which keeps a reference to it and so has to be destroyed first.
    std::wstring m_fileName;
    WriterPin m_pin{*this, m_fileName};
};

} // namespace

HRESULT CreateFileWriter(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<FileWriter>(outer, object);
}

} // namespace zelto::companion
