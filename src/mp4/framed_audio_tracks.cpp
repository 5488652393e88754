// The writers of MP3 and AC-3, which often come straight from a disc or a broadcast: cut anywhere,
// with times that are missing, overlap or leave gaps.

#include "baseclasses/result.h"
#include "core/trace.h"
#include "mp4/audio_framer.h"
#include "mp4/audio_track.h"
#include "mp4/filelib/bit_reader.h"
#include "mp4/track_kinds.h"

#include <algorithm>

namespace zelto {
namespace {

// Keeps the sound in step with its times: a frame that comes too early is dropped, and a gap is
// filled with the frame before it. Positions count in samples of sound.
class FramedAudioTrack : public CMuxerAudioTrack {
public:
    using CMuxerAudioTrack::CMuxerAudioTrack;

    HRESULT Write(const TrackInput& input) override
    {
        m_framer->Append(input);
        return WriteFrames(MoreData::MayCome);
    }

    HRESULT Flush() override
    {
        if (!m_framer || !m_framer->HasReceived())
            return S_OK;
        RETURN_IF_FAILED(WriteFrames(MoreData::None));
        if (!m_last)
            return kMuxerLog.Fail(E_FAIL, "No MP3 or AC-3 frame with a time: the sound is missing");
        return S_OK;
    }

protected:
    void Restart(const FrameSyntax& syntax)
    {
        m_framer.emplace(syntax);
        m_last.reset();
    }

    // Sees each frame that is going to be placed, first.
    virtual HRESULT Admit(const AudioFrame&) { return S_OK; }
    virtual uint32_t SamplingRate(const AudioFrame&) const { return m_timescale; }

private:
    struct KeptFrame {
        ByteVector bytes;
        int64_t position = 0;
        uint32_t duration = 0;
    };

    HRESULT WriteFrames(MoreData more)
    {
        HRESULT result = S_OK;
        while (const auto frame = m_framer->Next(more))
            KeepFirstFailure(result, OnFrame(*frame));
        return result;
    }

    HRESULT OnFrame(const AudioFrame& frame)
    {
        if (!frame.time && !m_last)
            return S_OK;
        const int64_t position = frame.time
                                     ? Rescale(*frame.time, kUnitsPerSecond, SamplingRate(frame))
                                     : m_last->position + m_last->duration;
        if (position >= 0)
            RETURN_IF_FAILED(Admit(frame));
        const HRESULT hr = position >= 0 ? Place(frame, position) : S_OK;

        KeptFrame& kept = m_last ? *m_last : m_last.emplace(KeptFrame{});
        kept.bytes.assign(frame.bytes.begin(), frame.bytes.end());
        kept.position = position;
        kept.duration = frame.header.duration;
        return hr;
    }

    HRESULT Place(const AudioFrame& frame, int64_t position)
    {
        const int64_t halfFrame = frame.header.duration / 2;
        if (SamplesWritten() == 0) {
            m_writtenUntil = position;
            StartAt(Rescale(position, m_timescale, kUnitsPerSecond),
                    Rescale(position, m_timescale, kMovieTimescale));
        } else if (position <= m_writtenUntil - halfFrame) {
            return S_OK;
        }
        while (m_last && m_writtenUntil + m_last->duration <= position - halfFrame)
            RETURN_IF_FAILED(EnqueueFrame(m_last->bytes, m_last->duration));
        return EnqueueFrame(frame.bytes, frame.header.duration);
    }

    HRESULT EnqueueFrame(ByteSpan bytes, uint32_t duration)
    {
        m_writtenUntil += duration;
        return Enqueue({.data = bytes, .duration = duration, .sync = true});
    }

    std::optional<AudioFramer> m_framer;
    std::optional<KeptFrame> m_last; // whether it was written or not
    int64_t m_writtenUntil = 0;
};

class CMuxerMP3Track : public FramedAudioTrack {
public:
    using FramedAudioTrack::FramedAudioTrack;

    // At any other rate no frame would ever be found.
    static bool CheckMediaType(const CMediaType& type)
    {
        const auto format = AudioFormat::Of(type);
        return format && std::ranges::count(kMp3SamplingRates, uint32_t{format->nSamplesPerSec});
    }

private:
    HRESULT Begin() override
    {
        Restart(kMp3Syntax);
        return AddTrack(Describe(filelib::MpegAudioDesc{}, Format().nSamplesPerSec));
    }
};

// The first frame describes the track. E-AC-3 is stored as if it were AC-3.
class CMuxerAC3Track : public FramedAudioTrack {
public:
    using FramedAudioTrack::FramedAudioTrack;

    static bool CheckMediaType(const CMediaType& type) { return AudioFormat::Of(type).has_value(); }

private:
    static filelib::Ac3Desc ReadStreamInfo(ByteSpan frame)
    {
        filelib::ZM4F_BitReader bits{frame};
        const auto field = [&](int size) { return static_cast<uint8_t>(bits.Bits(size)); };
        filelib::Ac3Desc ac3;
        bits.Skip(32); // syncword, crc1
        ac3.fscod = field(2);
        ac3.bitRateCode = field(6) >> 1;
        ac3.bsid = field(5);
        ac3.bsmod = field(3);
        ac3.acmod = field(3);
        if ((ac3.acmod & 1) && ac3.acmod != 1)
            bits.Skip(2); // cmixlev
        if (ac3.acmod & 4)
            bits.Skip(2); // surmixlev
        if (ac3.acmod == 2)
            bits.Skip(2); // dsurmod
        ac3.lfeon = field(1);
        return ac3;
    }

    HRESULT Begin() override
    {
        Restart(kAc3Syntax);
        return S_OK;
    }

    uint32_t SamplingRate(const AudioFrame& frame) const override
    {
        return frame.header.samplingRate;
    }

    HRESULT Admit(const AudioFrame& frame) override
    {
        const filelib::Ac3Desc ac3 = ReadStreamInfo(frame.bytes);
        if (HasTrack())
            return ac3.bsid == m_bsid && frame.header.samplingRate == m_timescale ? S_OK : E_FAIL;
        m_bsid = ac3.bsid;
        return AddTrack(Describe(ac3, frame.header.samplingRate));
    }

    uint8_t m_bsid = 0;
};

} // namespace

constexpr TrackClass kMp3Track = TrackClass::Of<CMuxerMP3Track>();
constexpr TrackClass kAc3Track = TrackClass::Of<CMuxerAC3Track>();

} // namespace zelto
