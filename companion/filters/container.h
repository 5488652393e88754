// An AVI, FLV or Matroska file being written through libavformat. One thread at a time calls it,
// and failures are thrown. Like the MP4 muxer it times a stream by counting its frames.
//
// None of these formats can drop a track from a header once written, and a track without a frame
// makes the file unreadable. So the header waits until every track has given something or has
// ended, and what comes before it is held; a track that gave nothing is left out. An encode that is
// interrupted before any track gave anything writes nothing at all.
#pragma once

#include "baseclasses/com_ptr.h"
#include "baseclasses/media_type.h"
#include "companion/ffmpeg.h"

struct AVFormatContext;
struct AVIOContext;

namespace zelto::companion {

enum class ContainerKind { Avi, Flv, Matroska };

// What a file says of a track besides its codec; empty for nothing.
struct TrackLabel {
    std::string language; // ISO 639-2, such as "eng"
    std::string title;
};

class Container {
public:
    static bool CanHold(ContainerKind kind, const AM_MEDIA_TYPE& type);

    // A track for each type. A label goes with the type of the same place; types beyond the
    // labels have none.
    Container(ContainerKind kind, IStream* stream, std::span<const CMediaType> types,
              std::span<const TrackLabel> labels = {});
    ~Container();

    void Write(std::size_t track, std::span<const BYTE> data, const AM_SAMPLE2_PROPERTIES& sample);
    // The track gives nothing more for now; if it has given nothing, the file need not wait for it.
    void End(std::size_t track);
    // How much of the track has been written.
    REFERENCE_TIME Length(std::size_t track) const;
    // Gives how many of the tracks the file lacks, having had nothing for them.
    [[nodiscard]] std::size_t Finish();

private:
    struct Track;
    struct Free {
        void operator()(AVFormatContext* format) const;
        void operator()(AVIOContext* io) const;
    };

    bool AwaitsHeaders(const Track& track) const;
    bool IsSettled(const Track& track) const;
    void StartWhenSettled();
    void Start();
    void AddStream(Track& track);
    void Send(AVPacket& packet);
    void WritePicture(Track& track, std::span<const BYTE> data,
                      const AM_SAMPLE2_PROPERTIES& sample);
    void WriteFramedSound(Track& track, std::span<const BYTE> data);
    void Put(Track& track, std::span<const BYTE> data, std::int64_t duration, std::int64_t delay,
             bool key);
    void CheckWritten(int status);

    static int WriteBytes(void* self, std::uint8_t* data, int size);
    static std::int64_t SeekTo(void* self, std::int64_t offset, int origin);

    const ContainerKind m_kind;
    const ComPtr<IStream> m_stream;
    HRESULT m_streamFailure = S_OK;
    std::unique_ptr<AVIOContext, Free> m_io;
    std::unique_ptr<AVFormatContext, Free> m_format;
    std::vector<Track> m_tracks;
    bool m_started = false;     // Whether the tracks of the file are chosen.
    std::vector<Packet> m_held; // Until then, with the track's place for their stream.
    std::size_t m_heldBytes = 0;
};

} // namespace zelto::companion
