// Finds the frames of an MP3 or AC-3 stream that arrives cut anywhere. A sample's time goes to the
// first frame that starts in it. For a track writer's thread.
#pragma once

#include "mp4/stream_buffer.h"

#include <array>

namespace zelto {

/// What lies at one place in a stream.
struct FrameHeader {
    enum class Verdict { NoFrame, NeedsMore, Frame };

    Verdict verdict = Verdict::NoFrame;
    size_t size = 0; // may be more than has arrived
    uint32_t samplingRate = 0;
    uint32_t duration = 0; // in samples
};

struct FrameSyntax {
    FrameHeader (*read)(ByteSpan bytes);
    int headersToSync; // so many must follow each other before the first is believed
};

/// MPEG-1 Layer III (ISO/IEC 11172-3), without the free format.
extern const FrameSyntax kMp3Syntax;
constexpr std::array<uint32_t, 3> kMp3SamplingRates{44100, 48000, 32000};
/// AC-3 and E-AC-3 (ATSC A/52). Frames with a wrong checksum are none.
extern const FrameSyntax kAc3Syntax;

struct AudioFrame {
    FrameHeader header;
    ByteSpan bytes; // until the next Append
    std::optional<REFERENCE_TIME> time;
};

class AudioFramer {
public:
    explicit AudioFramer(const FrameSyntax& syntax) : m_syntax(&syntax) {}

    void Append(const TrackInput& input) { m_buffer.Append(input); }
    bool HasReceived() const { return m_buffer.HasReceived(); }
    /// None until a whole frame has arrived.
    std::optional<AudioFrame> Next(MoreData more);

private:
    FrameHeader::Verdict CheckChain(ByteSpan bytes, MoreData more) const;

    const FrameSyntax* m_syntax;
    StreamBuffer m_buffer;
    bool m_inSync = false;
};

} // namespace zelto
