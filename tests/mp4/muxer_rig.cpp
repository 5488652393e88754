/*
 * Builds a graph that runs made-up streams through the muxer into memory, and reads the movie back
 * with ffprobe. The rig's constructor connects each source pin to the muxer and the muxer to the
 * file pin, which takes the movie through seeks and writes. The finished bytes go to ProbeMovie,
 * and the helpers pick fields, packet counts or payloads from its report. Activating the pin
 * clears its bytes, so they must be read before the next run.
 */
#include "tests/mp4/muxer_rig.h"

namespace zelto::test {
namespace {

// Each packet is 100 bytes of its own index, kept to eight bits, so packets 0 and 256 look alike.
// The lambda copies step, since the stream outlives this call.
Stream Fake(const CMediaType& type, int count, REFERENCE_TIME step)
{
    return {.types = {type},
            .count = count,
            .duration = count * step,
            .packet =
                [=](int index, const CMediaType&) {
                    return Packet{Bytes(100, static_cast<uint8_t>(index)), index * step,
                                  (index + 1) * step};
                },
            .buffers = {.cBuffers = 4, .cbBuffer = 100}};
}

} // namespace

ProbeReport ProbeMovie(const Bytes& movie)
{
    const TempFolder folder;
    WriteBytes(folder / "movie.mp4", movie);
    return Probe(folder / "movie.mp4", {"-ignore_editlist", 1, "-fflags", "+noparse+nofillin"});
}

Bytes PacketData(const Bytes& movie, const ProbeSection& packet)
{
    const auto first = movie.begin() + packet.Int("pos");
    return {first, first + packet.Int("size")};
}

std::vector<int64_t> Column(const std::vector<ProbeSection>& packets, const std::string& key)
{
    std::vector<int64_t> values;
    for (const ProbeSection& packet : packets)
        values.push_back(packet.Int(key));
    return values;
}

Bytes After(const Bytes& movie, std::string_view type, size_t count)
{
    // Without a match the search yields the movie's end, and the result is empty; close to the end
    // it is shorter than count.
    const auto first = std::ranges::search(movie, type).end();
    return {first, first + std::min<size_t>(count, movie.end() - first)};
}

Stream FakeVideo(int count)
{
    return Fake(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2), count, kFrameTime);
}

Stream FakeAudio(int count)
{
    // 1024 samples last 213,333 and a third units, cut to 213,333.
    return Fake(AudioType(kSubtypeMP4A, 48000, kAacConfig), count, 1024 * kUnitsPerSecond / 48000);
}

HRESULT MemoryFilePin::Active()
{
    bytes.clear();
    m_position = ends = flushes = 0;
    return CRenderedInputPin::Active();
}

STDMETHODIMP MemoryFilePin::EndOfStream()
{
    ++ends;
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP MemoryFilePin::BeginFlush()
{
    ++flushes;
    return CRenderedInputPin::BeginFlush();
}

STDMETHODIMP MemoryFilePin::Write(const void* data, ULONG size, ULONG* written)
{
    *written = 0;
    // All or nothing: a refused write leaves the bytes and the position alone.
    if (m_position + size > capacity)
        return STG_E_MEDIUMFULL;
    // Writing inside the file doesn't shorten it: 3 bytes at position 4 of 10 leave 10. After a
    // seek past the end, the gap is filled with zeros.
    bytes.resize(std::max<size_t>(bytes.size(), m_position + size));
    std::copy_n(static_cast<const uint8_t*>(data), size, bytes.begin() + m_position);
    m_position += size;
    return SetOut(written, size);
}

STDMETHODIMP MemoryFilePin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
    m_position = move.QuadPart + (origin == STREAM_SEEK_CUR ? m_position : 0);
    if (position)
        position->QuadPart = m_position;
    return S_OK;
}

STDMETHODIMP MemoryFilePin::Stat(STATSTG* status, DWORD)
{
    status->cbSize.QuadPart = bytes.size();
    return S_OK;
}

MuxerRig::MuxerRig(std::vector<Stream> streams, Sync sync, IBaseFilter* writer)
{
    for (Stream& stream : streams)
        stream.abortsOnFailure = false;
    source = Add<TestSource>(std::move(streams));
    for (int i = 0; i < source->GetPinCount(); ++i)
        Chain({source, muxer});
    if (!writer)
        writer = m_file;
    Add(writer);
    Chain({muxer, writer});
    const IMP4Muxer::Settings settings{sizeof settings, sync == Sync::On};
    Require(muxer->PutSettings(&settings));
}

std::vector<int64_t> MuxerRig::PacketCounts()
{
    // The qualifier is needed, as the member hides the free function.
    return test::PacketCounts(ProbeMovie(File().bytes));
}

std::vector<int64_t> PacketCounts(const ProbeReport& report)
{
    std::vector<int64_t> counts(report.streams.size());
    for (const int64_t stream : Column(report.packets, "stream_index"))
        ++counts[stream];
    return counts;
}

void PrintTo(Sync sync, std::ostream* out)
{
    *out << (sync == Sync::On ? "SyncOn" : "SyncOff");
}

} // namespace zelto::test
