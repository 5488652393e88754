// The file library against libavformat on movies of one and ten million samples, in memory: video
// with reordered frames and sound, alternating. The rates are thousands of samples a second.
// Reading opens the movie and walks every sample's time, size and offset. Every call meets the
// allocator in the same state, whatever the calls before it freed (see main).

#include "bench/compare.h"
#include "tests/mp4/filelib/memory_file.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <malloc.h>

#include <stdexcept>

namespace zelto::filelib {
namespace {

constexpr uint32_t kSamples = 1'000'000;
constexpr uint32_t kManySamples = 10'000'000;
constexpr uint32_t kTimescale = 48000;
constexpr uint32_t kDuration = 1024;
constexpr uint8_t kAacConfig[] = {0x11, 0x90};

void Require(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("a call failed");
}

// Even samples are video, odd ones sound. They are tiny, so that the container's work is measured.
ZM4F_Sample SampleAt(uint32_t index)
{
    static constexpr uint8_t kBytes[64] = {};
    constexpr uint32_t kDelays[] = {1, 3, 0, 0};
    const bool video = index % 2 == 0;
    return {.data = {kBytes, 16 + index % 47},
            .duration = kDuration,
            .compositionOffset = video ? kDelays[index / 2 % 4] * kDuration : 0,
            .sync = !video || index % 96 == 0};
}

void WriteOurs(MemoryFile& memory, uint32_t samples)
{
    memory.bytes.clear();
    FilePtr file;
    Require(memory.Open(file, OpenMode::Create, {.majorBrand = "mp42", .movieTimescale = 90000}) ==
            Status::Ok);
    const ZM4F_TrackDesc video{
        .codec = Mpeg4VideoDesc{}, .width = 640, .height = 480, .timescale = kTimescale};
    const ZM4F_TrackDesc sound{
        .codec = AacDesc{0, kAacConfig}, .channels = 2, .timescale = kTimescale};
    const uint32_t tracks[] = {ZM4F_AddTrack(file.get(), &video),
                               ZM4F_AddTrack(file.get(), &sound)};
    for (uint32_t i = 0; i < samples; ++i) {
        const ZM4F_Sample sample = SampleAt(i);
        Require(ZM4F_WriteSample(file.get(), tracks[i % 2], &sample) == Status::Ok);
    }
    Require(ZM4F_Close(file.release()) == Status::Ok);
}

// What a walk over the samples finds, summed so that none of it can be left out.
struct Walk {
    uint64_t samples = 0;
    int64_t time = 0;
    uint64_t bytes = 0;
    uint64_t offsets = 0;

    void Visit(int64_t start, uint64_t size, uint64_t offset)
    {
        ++samples;
        time += start;
        bytes += size;
        offsets += offset;
    }
};

void Check(const Walk& walk, uint32_t samples)
{
    Require(walk.samples == samples && walk.time > 0 && walk.bytes > 0 && walk.offsets > 0);
}

void WalkTrack(const SampleTables& tables, Walk& walk)
{
    RunCursor durations(tables.durations);
    std::optional<RunCursor> delays;
    if (tables.compositionOffsets)
        delays.emplace(*tables.compositionOffsets);
    int64_t decoding = 0;
    uint32_t sample = 0;
    tables.ForEachChunk([&](const Chunk& chunk) {
        uint64_t offset = tables.chunkOffsets[chunk.index];
        for (uint32_t i = 0; i < chunk.samples && sample < tables.SampleCount(); ++i, ++sample) {
            const uint32_t size = tables.sizes.At(sample);
            walk.Visit(decoding + (delays ? delays->Next() : 0), size, offset);
            decoding += durations.Next();
            offset += size;
        }
        return true;
    });
}

void ReadOurs(MemoryFile& memory, uint32_t samples)
{
    FilePtr file;
    Require(memory.Open(file, OpenMode::Read) == Status::Ok);
    Walk walk;
    for (const Track& track : file->movie.tracks)
        WalkTrack(track.tables, walk);
    Check(walk, samples);
}

// A memory file as libavformat wants it.
class PeerIo {
public:
    PeerIo(MemoryFile& memory, bool writes)
        : m_context(avio_alloc_context(static_cast<uint8_t*>(av_malloc(kBufferSize)), kBufferSize,
                                       writes, &memory, Read, Write, Seek))
    {
        memory.position = 0;
    }
    PeerIo(const PeerIo&) = delete;
    ~PeerIo()
    {
        av_free(m_context->buffer);
        avio_context_free(&m_context);
    }

    AVIOContext* Get() const { return m_context; }

private:
    static constexpr int kBufferSize = 64 * 1024;

    static int Read(void* user, uint8_t* buffer, int size)
    {
        const MemoryFile& memory = *static_cast<MemoryFile*>(user);
        size = static_cast<int>(std::min<uint64_t>(size, memory.bytes.size() - memory.position));
        const bool read = MemoryFile::OnRead(nullptr, buffer, size, user) == Status::Ok;
        return read && size > 0 ? size : AVERROR_EOF;
    }

    static int Write(void* user, uint8_t* buffer, int size)
    {
        return MemoryFile::OnWrite(nullptr, buffer, size, user) == Status::Ok ? size : AVERROR(EIO);
    }

    static int64_t Seek(void* user, int64_t position, int whence)
    {
        MemoryFile& memory = *static_cast<MemoryFile*>(user);
        return whence == AVSEEK_SIZE ? memory.bytes.size() : memory.position = position;
    }

    AVIOContext* m_context;
};

void AddPeerStreams(AVFormatContext* format)
{
    AVCodecParameters& video = *avformat_new_stream(format, nullptr)->codecpar;
    video.codec_type = AVMEDIA_TYPE_VIDEO;
    video.codec_id = AV_CODEC_ID_MPEG4;
    video.width = 640;
    video.height = 480;
    AVCodecParameters& sound = *avformat_new_stream(format, nullptr)->codecpar;
    sound.codec_type = AVMEDIA_TYPE_AUDIO;
    sound.codec_id = AV_CODEC_ID_AAC;
    sound.sample_rate = kTimescale;
    av_channel_layout_default(&sound.ch_layout, 2);
    for (const int stream : {0, 1})
        format->streams[stream]->time_base = {1, kTimescale};
}

void WritePeer(MemoryFile& memory, uint32_t samples)
{
    memory.bytes.clear();
    const PeerIo io{memory, true};
    AVFormatContext* format = nullptr;
    Require(avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr) >= 0);
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner{format,
                                                                             avformat_free_context};
    format->pb = io.Get();
    AddPeerStreams(format);
    Require(avformat_write_header(format, nullptr) >= 0);
    for (uint32_t i = 0; i < samples; ++i) {
        const ZM4F_Sample sample = SampleAt(i);
        const int64_t time = int64_t{i / 2} * kDuration;
        AVPacket packet{.pts = time + sample.compositionOffset,
                        .dts = time,
                        .data = const_cast<uint8_t*>(sample.data.data()),
                        .size = static_cast<int>(sample.data.size()),
                        .stream_index = static_cast<int>(i % 2),
                        .flags = sample.sync ? AV_PKT_FLAG_KEY : 0,
                        .duration = kDuration};
        Require(av_write_frame(format, &packet) >= 0);
    }
    Require(av_write_trailer(format) >= 0);
}

void ReadPeer(MemoryFile& memory, uint32_t samples)
{
    const PeerIo io{memory, false};
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io.Get();
    Require(avformat_open_input(&format, nullptr, av_find_input_format("mp4"), nullptr) >= 0);
    Walk walk;
    for (AVStream* stream : std::span(format->streams, format->nb_streams)) {
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const AVIndexEntry& entry = *avformat_index_get_entry(stream, i);
            walk.Visit(entry.timestamp, entry.size, entry.pos);
        }
    }
    avformat_close_input(&format);
    Check(walk, samples);
}

using Work = void (*)(MemoryFile&, uint32_t samples);

bench::Contest Over(Work ours, Work peer, uint32_t samples)
{
    const auto memory = std::make_shared<MemoryFile>();
    WriteOurs(*memory, samples);
    return {.ours = [=] { ours(*memory, samples); },
            .peer = [=] { peer(*memory, samples); },
            .units = samples / 1000.0,
            .note = std::to_string(samples / 1'000'000) + " million samples",
            .turns = samples > kSamples ? 3 : 5};
}

} // namespace
} // namespace zelto::filelib

int main(int argc, char** argv)
{
    using namespace zelto::filelib;
    // glibc raises its thresholds for mapping and trimming each time a large block is freed. What
    // one call freed would then decide for the next, on either side, whether growing tables are
    // copied or remapped and whether memory comes back already mapped: with them left to move, the
    // peer wrote a million samples at a third of its rate at ten million. Fixed, at their defaults,
    // every call starts from the same allocator.
    constexpr int kAllocatorThreshold = 128 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, kAllocatorThreshold) == 0 ||
        mallopt(M_TRIM_THRESHOLD, kAllocatorThreshold) == 0) {
        std::fprintf(stderr, "the allocator's thresholds could not be fixed\n");
        return 1;
    }
    av_log_set_level(AV_LOG_ERROR);
    return zelto::bench::Compare(
        argc, argv,
        {{"mp4-write", [] { return Over(WriteOurs, WritePeer, kSamples); }},
         {"mp4-write-10m", [] { return Over(WriteOurs, WritePeer, kManySamples); }},
         {"mp4-read", [] { return Over(ReadOurs, ReadPeer, kSamples); }},
         {"mp4-read-10m", [] { return Over(ReadOurs, ReadPeer, kManySamples); }}});
}
