// The writer of H.264 that comes with start codes (ITU-T H.264, Annex B), cut anywhere. The first
// parameter sets describe the track; the slices of a frame, or of two paired fields, make a sample.

#include "baseclasses/result.h"
#include "core/trace.h"
#include "mp4/filelib/bit_reader.h"
#include "mp4/filelib/stream_headers.h"
#include "mp4/stream_buffer.h"
#include "mp4/track_kinds.h"
#include "mp4/video_track.h"

#include <cstring>
#include <utility>

namespace zelto {
namespace {

constexpr size_t kStartCodeSize = 3;

// The offset of the first 00 00 01 at or after `from`.
std::optional<size_t> FindStartCode(ByteSpan bytes, size_t from)
{
    // `last` is where the 01 may stand, and starts two bytes in so that both bytes before it can
    // be read. In 00 00 00 01 the result is offset 1; the extra zero stays with whatever came
    // before.
    for (size_t last = from + kStartCodeSize - 1; last < bytes.size(); ++last) {
        const void* one = std::memchr(&bytes[last], 1, bytes.size() - last);
        if (!one)
            break;
        last = static_cast<const uint8_t*>(one) - bytes.data();
        if (bytes[last - 1] == 0 && bytes[last - 2] == 0)
            return last - 2;
    }
    return std::nullopt;
}

struct NalUnit {
    ByteSpan bytes; // not empty
    std::optional<REFERENCE_TIME> time;
};

// Cuts the stream at its start codes, and passes over all that is no NAL unit.
class NalScanner {
public:
    void Append(const TrackInput& input) { m_buffer.Append(input); }
    bool HasReceived() const { return m_buffer.HasReceived(); }

    // A unit is known to be whole when the next one starts. It lives until the next Append.
    std::optional<NalUnit> FindNalUnit(MoreData more)
    {
        constexpr uint8_t kForbiddenBit = 0x80;
        while (SkipToStartCode()) {
            const ByteSpan bytes = m_buffer.Unread();
            // Starts behind the unit's own start code, or where the previous call stopped, so a
            // large unit that arrives in many pieces is not searched from its beginning each time.
            const auto next = FindStartCode(bytes, std::max(m_searched, kStartCodeSize));
            if (!next && more == MoreData::MayCome) {
                // The last two bytes may be the front of a start code cut in half: with 100 bytes
                // unread, the next search begins at 98.
                m_searched = bytes.size() - (kStartCodeSize - 1);
                break;
            }
            const size_t end = next.value_or(bytes.size());
            ByteSpan unit = bytes.first(end).subspan(kStartCodeSize);
            // A NAL unit cannot end in a zero byte. These are padding, or the first byte of a
            // four-byte start code.
            while (!unit.empty() && unit.back() == 0)
                unit = unit.first(unit.size() - 1);
            const bool valid = !unit.empty() && !(unit[0] & kForbiddenBit);
            // Taken before the skip, while the buffer still stands at the unit's start code.
            const auto time = valid ? m_buffer.TakeTime() : std::nullopt;
            m_buffer.Skip(end);
            m_searched = 0;
            if (valid)
                return NalUnit{unit, time};
        }
        return std::nullopt;
    }

private:
    // Drops everything in front of the next start code. If there is none it keeps up to two bytes,
    // and the caller stops until more arrives.
    bool SkipToStartCode()
    {
        const ByteSpan bytes = m_buffer.Unread();
        const auto start = FindStartCode(bytes, 0);
        // The last bytes may turn out to be the beginning of one.
        m_buffer.Skip(start.value_or(bytes.size() - std::min(bytes.size(), kStartCodeSize - 1)));
        return start.has_value();
    }

    StreamBuffer m_buffer;
    size_t m_searched = 0; // so far the present unit is known not to end
};

struct SliceHeader {
    enum class Structure { Frame, TopField, BottomField };

    bool startsPicture = false;
    uint32_t frameNumber = 0;
    Structure structure = Structure::Frame;

    // Two fields make one frame if they have opposite parity and the same frame number. A default
    // header counts as a whole frame and so pairs with nothing.
    bool IsSecondFieldOf(const SliceHeader& first) const
    {
        return structure != Structure::Frame && first.structure != Structure::Frame &&
               structure != first.structure && frameNumber == first.frameNumber;
    }
};

SliceHeader ReadSliceHeader(ByteSpan unit, const filelib::AvcSps& sps)
{
    using enum SliceHeader::Structure;
    // These partitions lack the fields read below. The default header makes them a continuation of
    // the present picture.
    if (NalTypeOf(unit) == NalType::PartitionB || NalTypeOf(unit) == NalType::PartitionC)
        return {};
    // Starts behind the one-byte NAL header. Emulation prevention bytes have to go, or the bit
    // positions after them would be wrong.
    filelib::ZM4F_BitReader bits{unit.subspan(1), filelib::EmulationBytes::Drop};
    const uint32_t firstMacroblock = bits.Ue();
    bits.Ue(); // slice_type
    bits.Ue(); // pic_parameter_set_id
    const uint32_t colourPlane = sps.separateColourPlanes ? bits.Bits(2) : 0;
    // The braces fix the order of evaluation, and the reads must follow the order of the bits. A
    // picture starts at macroblock 0 of the first colour plane.
    SliceHeader header{firstMacroblock == 0 && colourPlane == 0, bits.Bits(sps.frameNumberBits)};
    // The field flag is present only if the SPS allows fields, and the parity bit only if the flag
    // is set.
    if (!sps.framesOnly && bits.Flag())
        header.structure = bits.Flag() ? BottomField : TopField;
    return header;
}

// Write feeds the scanner, and WriteBuffer passes each whole unit to TakeUnit. Parameter sets are
// collected until there is one of each kind, and FinalizeTrack then creates the track. Slices
// gather in m_picture until a slice that starts another picture, or Flush, makes FinishPicture
// queue them. A picture is therefore queued only after its successor has begun.
class CMuxerH264BytestreamTrack : public CMuxerVideoTrack {
public:
    CMuxerH264BytestreamTrack(CMuxer& owner, MuxerTrackType kind, const CMediaType& type)
        : CMuxerVideoTrack(owner, kind, type)
    {
        kMuxerLog.Progress("CMuxerH264BytestreamTrack::CMuxerH264BytestreamTrack");
    }
    ~CMuxerH264BytestreamTrack() override
    {
        kMuxerLog.Progress("CMuxerH264BytestreamTrack::~CMuxerH264BytestreamTrack");
    }

    static bool CheckMediaType(const CMediaType& type)
    {
        if (type.formattype != FORMAT_VideoInfo2 && type.formattype != FORMAT_MPEG2Video) {
            kMuxerLog.Progress("CMuxerH264BytestreamTrack::CheckMediaType  (pType->formattype != "
                               "FORMAT_VIDEOINFO2 && pType->formattype != FORMAT_MPEG2Video)");
            return false;
        }
        // Only logs; the answer comes from TimedFormat.
        if (!type.pbFormat)
            kMuxerLog.Progress("CMuxerH264BytestreamTrack::CheckMediaType  (!pType->pbFormat)");
        return TimedFormat(type, type.formattype).has_value();
    }

    HRESULT SetMediaType(const CMediaType& type) override { return AdoptMediaType(type); }

    HRESULT Write(const TrackInput& input) override
    {
        m_scanner.Append(input);
        return WriteBuffer(MoreData::MayCome);
    }

    HRESULT Flush() override
    {
        kMuxerLog.Progress("CMuxerH264BytestreamTrack::Flush");
        if (!m_scanner.HasReceived()) {
            kMuxerLog.Error(
                "CMuxerH264BytestreamTrack::WriteBuffer m_dwBufferSize == 0 - S_DROP_SAMPLE");
            return S_FALSE;
        }
        // With no more data to come, the last unit ends where the stream does. The last picture
        // has no successor to push it out, so it is finished here, even after a failure, and the
        // first failure is the one returned.
        HRESULT result = WriteBuffer(MoreData::None);
        KeepFirstFailure(result, FinishPicture());
        if (SUCCEEDED(result) && SamplesWritten() == 0)
            return kMuxerLog.Fail(E_FAIL,
                                  "No H.264 picture after an SPS and a PPS: the video is missing");
        return result;
    }

private:
    static constexpr size_t kSliceLengthSize = 4;

    struct Picture {
        ByteVector slices;
        bool sync = false;
        SliceHeader lastHeader;
        // A picture without a time of its own is counted on from the last that had one.
        REFERENCE_TIME knownTime = 0;
        // Starting at -1 makes the first picture count as 0 if it has no time, so it lands at time
        // 0.
        int64_t framesSinceKnownTime = -1;
    };

    // Adds no track yet, unlike the other writers: the description needs an SPS and a PPS, which
    // are still to come in the stream.
    HRESULT Begin() override
    {
        kMuxerLog.Progress("CMuxerH264BytestreamTrack::InitTrack");
        m_scanner = {};
        m_spsRun.clear();
        m_ppsRun.clear();
        m_nextTime.reset();
        m_picture = {};
        return S_OK;
    }

    HRESULT WriteBuffer(MoreData more)
    {
        HRESULT result = S_OK;
        // A unit that fails does not stop the loop; those behind it are still taken, and the first
        // failure is reported at the end.
        while (const auto unit = m_scanner.FindNalUnit(more)) {
            // Units such as parameter sets often stand in front of a picture and carry its time.
            // It is kept for the next slice, and a later time replaces it.
            if (unit->time)
                m_nextTime = unit->time;
            KeepFirstFailure(result, TakeUnit(unit->bytes));
        }
        return result;
    }

    HRESULT TakeUnit(ByteSpan unit)
    {
        const NalType type = NalTypeOf(unit);
        // Types 1 to 5 carry slices. The exchange gives the time to one slice only, so later
        // slices don't use it again.
        if (type >= NalType::Slice && type <= NalType::IdrSlice)
            return TakeSlice(unit, std::exchange(m_nextTime, std::nullopt));
        // Once the track exists its description is settled, so further parameter sets are dropped
        // with the other units.
        if (!HasTrack() && (type == NalType::Sps || type == NalType::Pps))
            return TakeParameterSet(unit, type == NalType::Sps ? m_spsRun : m_ppsRun);
        kMuxerLog.Progress("WriteSample drop nalu of type: %d", static_cast<int>(type));
        return S_OK;
    }

    HRESULT TakeParameterSet(ByteSpan unit, ByteVector& run)
    {
        // The length in front of a parameter set has 16 bits.
        if (!std::in_range<uint16_t>(unit.size()))
            return kMuxerLog.Fail(E_INVALIDARG,
                                  "CMuxerH264BytestreamTrack::FinalizeTrack E_INVALIDARG");
        // A repeated set replaces the earlier one of its kind. The two kinds may come in either
        // order; whichever completes the pair creates the track.
        run.clear();
        AppendSized(run, unit, kParameterSetLengthSize);
        const HRESULT hr = m_spsRun.empty() || m_ppsRun.empty() ? S_OK : FinalizeTrack();
        if (FAILED(hr))
            kMuxerLog.Error("CMuxerH264BytestreamTrack::WriteBuffer %s FinalizeTrack failed %0x",
                            &run == &m_spsRun ? "SPS" : "PPS", hr);
        return hr;
    }

    HRESULT FinalizeTrack()
    {
        kMuxerLog.Progress("CMuxerH264BytestreamTrack::FinalizeTrack");
        // Emptying both runs first means that after a failure a new SPS and a new PPS are needed
        // for the next attempt.
        const ByteVector sps = std::exchange(m_spsRun, {}), pps = std::exchange(m_ppsRun, {});
        // Passes over the length and the NAL header byte, since the parser wants only the payload.
        const ByteSpan spsPayload = ByteSpan(sps).subspan(kParameterSetLengthSize + 1);
        // The SPS is parsed before the track is added, because m_sps is what ReadSliceHeader needs
        // for every slice afterwards. The description stores the slice length's size minus one,
        // hence 3 for four bytes.
        if (ParseAvcSps(m_sps, spsPayload) != filelib::Status::Ok ||
            FAILED(AddVideoTrack(filelib::AvcDesc{kSliceLengthSize - 1, 1, sps, 1, pps})))
            return kMuxerLog.Fail(E_FAIL,
                                  "CMuxerH264BytestreamTrack::FinalizeTrack ZM4F_AddTrack failed");
        return S_OK;
    }

    HRESULT TakeSlice(ByteSpan unit, std::optional<REFERENCE_TIME> time)
    {
        // Slices that come before the parameter sets cannot be described, so they are passed over
        // without an error.
        if (!HasTrack())
            return S_OK;
        HRESULT result = S_OK;
        const SliceHeader header = ReadSliceHeader(unit, m_sps);
        if (header.startsPicture) {
            // Example: a top field and then a bottom field, both with frame number 7, go into one
            // sample. The header is reset after that, so a third field with number 7 starts a new
            // one.
            const bool pairs = header.IsSecondFieldOf(m_picture.lastHeader);
            if (!pairs)
                result = FinishPicture();
            m_picture.lastHeader = pairs ? SliceHeader{} : header;
        }
        // Only the first slice decides about sync and time; a second field finds the slices of the
        // first and leaves both alone.
        if (m_picture.slices.empty()) {
            m_picture.sync = NalTypeOf(unit) == NalType::IdrSlice;
            m_picture.knownTime = time.value_or(m_picture.knownTime);
            m_picture.framesSinceKnownTime = time ? 0 : m_picture.framesSinceKnownTime + 1;
        }
        AppendSized(m_picture.slices, unit, kSliceLengthSize);
        return result;
    }

    HRESULT FinishPicture()
    {
        if (m_picture.slices.empty())
            return S_OK;
        // The frames are multiplied out before the conversion, so rounding errors don't add up.
        // Example: the third picture after one timed at 1 s, at 25 frames a second, gets 1.12 s.
        const REFERENCE_TIME time =
            m_picture.knownTime +
            Rescale(m_picture.framesSinceKnownTime * m_frameDuration, m_timescale, kUnitsPerSecond);
        const int delay = Format().interlaceFlags & AMINTERLACE_IsInterlaced ? 2 : 1;
        const HRESULT hr = EnqueuePicture(m_picture.slices, time, m_picture.sync, delay);
        // Cleared even if queuing failed, so the same slices are not sent again with the next
        // picture.
        m_picture.slices.clear();
        return hr;
    }

    NalScanner m_scanner;
    ByteVector m_spsRun; // until the track exists
    ByteVector m_ppsRun;
    filelib::AvcSps m_sps;
    std::optional<REFERENCE_TIME> m_nextTime; // from a unit in front of the next slice
    Picture m_picture;
};

} // namespace

constexpr TrackClass kH264ByteStreamTrack = TrackClass::Of<CMuxerH264BytestreamTrack>();

} // namespace zelto
