// The writers of DVD subpictures and of text subtitles.

#include "baseclasses/result.h"
#include "mp4/muxer.h"
#include "mp4/track_kinds.h"
#include "mp4/video_track.h"

#include <algorithm>
#include <limits>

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

// How long a subpicture unit shows its picture: the delay of the control sequence that stops the
// display. None if no sequence stops it, or if the unit cannot be read that far.
std::optional<REFERENCE_TIME> DisplayTime(ByteSpan unit)
{
    // A delay counts 1024 ticks of a 90 kHz clock.
    constexpr int64_t kTicksPerDelay = 1024;
    constexpr int64_t kDelayClock = 90'000;
    enum : uint8_t { kStop = 0x02, kChangeColours = 0x07, kEnd = 0xFF };
    // The bytes that each command takes, its own included, up to the one with a size field.
    constexpr uint8_t kCommandSizes[] = {1, 1, 1, 3, 3, 7, 5};

    const auto word = [&](size_t at) -> std::optional<size_t> {
        if (at + 2 > unit.size())
            return {};
        return BigEndian(unit.subspan(at, 2));
    };
    std::optional<size_t> sequence = word(2);
    // Each sequence points to the next, the last to itself; one that points back ends the walk.
    for (size_t previous = 0; sequence && *sequence > previous; sequence = word(*sequence + 2)) {
        previous = *sequence;
        const std::optional<size_t> delay = word(*sequence);
        for (size_t at = *sequence + 4; delay && at < unit.size() && unit[at] != kEnd;) {
            if (unit[at] == kStop)
                return Rescale(int64_t(*delay) * kTicksPerDelay, kDelayClock, kUnitsPerSecond);
            const std::optional<size_t> size = word(at + 1); // of a colour change, with itself
            if (unit[at] < std::size(kCommandSizes))
                at += kCommandSizes[unit[at]];
            else if (unit[at] == kChangeColours && size && *size >= 2)
                at += 1 + *size;
            else
                return {};
        }
    }
    return {};
}

// A unit is queued with the time since the unit before it, as its own end is not known yet. The
// file library moves the durations back by one sample when it closes the file; the last unit ends
// where its display does, or where the other streams end.
class CMuxerSubpicTrack : public CMuxerBaseTrack {
public:
    using CMuxerBaseTrack::CMuxerBaseTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return type.formattype != FORMAT_MPEG2Video && VideoFormat::Of(type);
    }

    HRESULT SetMediaType(const CMediaType& type) override { return AdoptMediaType(type); }

    bool EndBy(REFERENCE_TIME end) override
    {
        if (!HasTrack() || SamplesWritten() == 0)
            return true;
        const REFERENCE_TIME last = std::min(m_lastUnitEnd.value_or(end), end);
        return ZM4F_SetLastSubpictureDuration(m_owner.GetFileHandle(), TrackId(),
                                              Ticks(last - m_previousStart)) == filelib::Status::Ok;
    }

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

    // A duration as the tables hold it, which players read as signed: a unit more than some six
    // hours before the next is cut short.
    static uint32_t Ticks(REFERENCE_TIME time)
    {
        return static_cast<uint32_t>(std::clamp<int64_t>(NearestTick(time, kTimescale), 0,
                                                         std::numeric_limits<int32_t>::max()));
    }

    HRESULT Begin() override
    {
        m_palette.reset();
        m_unit.clear();
        m_previousStart = 0;
        m_lastUnitEnd.reset();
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
        const std::optional<REFERENCE_TIME> shown = DisplayTime(ByteSpan(unit).first(size));
        m_lastUnitEnd = shown ? std::optional(m_unitStart + *shown) : std::nullopt;
        return Enqueue(
            {.data = ByteSpan(unit).first(size), .duration = Ticks(elapsed), .sync = true});
    }

    std::optional<AM_PROPERTY_SPPAL> m_palette; // under the core's lock; each file needs it anew
    ByteVector m_unit;
    REFERENCE_TIME m_unitStart = 0;
    REFERENCE_TIME m_previousStart = 0;
    std::optional<REFERENCE_TIME> m_lastUnitEnd; // where the last unit stops its display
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
