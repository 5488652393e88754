// The writers of DVD subpictures and of text subtitles.

#include "baseclasses/result.h"
#include "mp4/muxer.h"
#include "mp4/track_kinds.h"
#include "mp4/video_track.h"

#include <algorithm>

namespace zelto {
namespace {

// The subpicture data in a DVD pack; empty if it holds none that can be read.
ByteSpan ExtractPesPayload(ByteSpan pack)
{
    constexpr size_t kPackSize = 2048;
    constexpr size_t kPackHeaderSize = 14;
    constexpr uint8_t kPrivateStream1 = 0xBD;
    constexpr int kScrambled = 1;
    constexpr int kSubpictureSubstreams = 1; // 0x20 to 0x3F

    if (pack.size() != kPackSize || pack[kPackHeaderSize + 3] != kPrivateStream1)
        return {};
    ByteSpan rest = pack.subspan(kPackHeaderSize + 4);
    const ByteSpan packet = TakeSized(rest, 2).value_or(ByteSpan{});
    if (packet.size() < 2 || (packet[0] >> 4 & 3) == kScrambled)
        return {};
    rest = packet.subspan(2);
    const bool hasHeader = TakeSized(rest, 1).has_value();
    if (!hasHeader || rest.empty() || rest[0] >> 5 != kSubpictureSubstreams)
        return {};
    return rest.subspan(1);
}

// A unit is queued with the time since the unit before it, as its own end is not known yet. The
// file library moves the durations back by one sample when it closes the file.
class CMuxerSubpicTrack : public CMuxerBaseTrack {
public:
    using CMuxerBaseTrack::CMuxerBaseTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return type.formattype != FORMAT_MPEG2Video && VideoFormat::Of(type);
    }

    HRESULT SetMediaType(const CMediaType& type) override { return AdoptMediaType(type); }

    void SetPalette(const AM_PROPERTY_SPPAL& palette) override
    {
        const CAutoLock lock(m_owner.Lock());
        m_palette = palette;
    }

    HRESULT Write(const TrackInput& input) override
    {
        if (!HasTrack())
            RETURN_IF_FAILED(OpenTrack());
        const ByteSpan payload = m_type.majortype == MEDIATYPE_DVD_ENCRYPTED_PACK
                                     ? ExtractPesPayload(input.data)
                                     : input.data;
        if (payload.empty() || payload.size() > kMaxUnitSize)
            return E_FAIL;
        if (m_unit.empty()) {
            if (!input.start)
                return S_OK;
            m_unitStart = std::max(*input.start, m_previousStart);
        }
        m_unit.insert(m_unit.end(), payload.begin(), payload.end());
        return EnqueueUnitIfWhole();
    }

private:
    static constexpr uint32_t kTimescale = 90'000;
    static constexpr size_t kSizeFieldSize = 2;
    static constexpr size_t kMaxUnitSize = 53'220;

    HRESULT Begin() override
    {
        m_palette.reset();
        m_unit.clear();
        m_previousStart = 0;
        return S_OK;
    }

    HRESULT OpenTrack()
    {
        // Shows nothing: one control sequence, which points to itself and has only the end command.
        static constexpr uint8_t kEmptySubpictureUnit[] = {0, 9, 0, 4, 0, 0, 0, 4, 0xFF};

        const CAutoLock lock(m_owner.Lock());
        if (!m_palette)
            return E_FAIL;
        const ByteSpan palette{reinterpret_cast<const uint8_t*>(&*m_palette), sizeof *m_palette};
        const VideoFormat format = VideoFormat::Of(m_type).value();
        RETURN_IF_FAILED(AddTrack({.codec = filelib::SubpictureDesc{palette},
                                   .width = format.width,
                                   .height = format.height,
                                   .timescale = kTimescale}));
        StartAt(0, 0, HeadEdge::End);
        return WriteToFile({.data = kEmptySubpictureUnit, .duration = 1, .sync = true}) ? S_OK
                                                                                        : E_FAIL;
    }

    HRESULT EnqueueUnitIfWhole()
    {
        if (m_unit.size() < kSizeFieldSize)
            return S_OK;
        const size_t size = BigEndian(ByteSpan(m_unit).first(kSizeFieldSize));
        if (size > kMaxUnitSize) {
            m_unit.clear();
            return E_FAIL;
        }
        if (m_unit.size() < size)
            return S_OK;
        const ByteVector unit = std::exchange(m_unit, {});
        const REFERENCE_TIME elapsed = m_unitStart - std::exchange(m_previousStart, m_unitStart);
        return Enqueue({.data = ByteSpan(unit).first(size),
                        .duration = static_cast<uint32_t>(NearestTick(elapsed, kTimescale)),
                        .sync = true});
    }

    std::optional<AM_PROPERTY_SPPAL> m_palette; // under the core's lock; each file needs it anew
    ByteVector m_unit;
    REFERENCE_TIME m_unitStart = 0;
    REFERENCE_TIME m_previousStart = 0;
};

// Text subtitles connect, and leave no trace in the file.
class CMuxerSubtitleTrack : public CMuxerBaseTrack {
public:
    using CMuxerBaseTrack::CMuxerBaseTrack;

    static bool CheckMediaType(const CMediaType&) { return true; }
};

} // namespace

constexpr TrackClass kSubpictureTrack = TrackClass::Of<CMuxerSubpicTrack>();
constexpr TrackClass kSubtitleTrack = TrackClass::Of<CMuxerSubtitleTrack>();

} // namespace zelto
