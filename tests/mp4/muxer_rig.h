// A graph of a source, the muxer and a file in memory whose disk can be too small.
#pragma once

#include "mp4/muxer_filter.h"
#include "tests/mp4/formats.h"
#include "tests/support/graph_rig.h"
#include "tests/support/probe.h"

#include <zelto/foreign/media_subtypes.h>

namespace zelto::test {

// What ffprobe makes of a movie's packets, without its edit lists.
ProbeReport ProbeMovie(const Bytes& movie);
Bytes PacketData(const Bytes& movie, const ProbeSection& packet);
// Of each track.
std::vector<int64_t> PacketCounts(const ProbeReport& report);
// One field of each packet.
std::vector<int64_t> Column(const std::vector<ProbeSection>& packets, const std::string& key);
// The bytes that follow the first occurrence of an atom's type.
Bytes After(const Bytes& movie, std::string_view type, size_t count);

// LC, 48 kHz, stereo.
inline const Bytes kAacConfig{0x11, 0x90};
// Well-formed types, with packets that no decoder would take.
Stream FakeVideo(int count);
Stream FakeAudio(int count);

class MemoryFilePin : public Implements<CRenderedInputPin, IStream> {
public:
    explicit MemoryFilePin(CBaseFilter& filter) : Implements(filter, L"In") {}

    HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }
    HRESULT Active() override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;

    STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override;
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    STDMETHODIMP Stat(STATSTG* status, DWORD) override;
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

    Bytes bytes;
    size_t capacity = SIZE_MAX;
    std::atomic<int> ends = 0;
    std::atomic<int> flushes = 0; // begun

private:
    size_t m_position = 0;
};

// Seeks go upstream, as from a file writer.
class MemoryFile : public Implements<CBaseFilter, IAMFilterMiscFlags, CPosPassThru> {
public:
    MemoryFile() : Implements(nullptr, GUID_NULL) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &pin : nullptr; }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    MemoryFilePin pin{*this};

private:
    IPin* UpstreamPin() override { return pin.GetConnected(); }
};

enum class Sync { Off, On };

class MuxerRig : public GraphRig {
public:
    // The sources leave it to the muxer to report failures.
    MuxerRig(std::vector<Stream> streams, Sync sync, IBaseFilter* writer = nullptr);

    CMuxerInputPin& Input(int index)
    {
        return static_cast<CMuxerInputPin&>(*muxer->GetPin(1 + index));
    }
    MemoryFilePin& File() { return m_file->pin; }
    // Of each track of the finished file.
    std::vector<int64_t> PacketCounts();

    ComPtr<TestSource> source;
    const ComPtr<CMpeg4Mux> muxer = Add<CMpeg4Mux>();

private:
    const ComPtr<MemoryFile> m_file = MakeObject<MemoryFile>();
};

class InBothModes : public testing::TestWithParam<Sync> {};
void PrintTo(Sync sync, std::ostream* out);

} // namespace zelto::test
