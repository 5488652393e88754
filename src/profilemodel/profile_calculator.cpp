/*
 * Estimates the size of a file from its streams, and fits the streams to a file size, to target
 * bitrates, to target formats or to the source alone. Each variant ends in one of the WithSource
 * methods, which check the source and then visit audio before video, calling the audio and video
 * views once per stream. Overloads without a source use the stored one, and those with
 * DSSourceInfo convert into a local record first. Settings reach the profile through the views
 * when write is set; the result record is filled either way.
 */
#include "profilemodel/profile_calculator.h"

#include "core/filter_roles.h"
#include "core/trace.h"
#include "profilemodel/source_conversion.h"

#include <algorithm>
#include <cstring>

namespace zelto {
namespace {

constexpr char kCalculatorObject[] = "calculator";
constexpr char kAutomaticKey[] = "calculator.automatic";
constexpr char kAutoResizeKey[] = "calculator.auto_resize";

// What the container adds to a track each second.
constexpr LONGLONG kTrackOverhead = 300;
constexpr LONGLONG kStreamingTrackOverhead = 400;
constexpr LONGLONG kSubpictureOverhead = 16;

// bit/s × duration / this = bytes
constexpr LONGLONG kBitTimePerByte = 8 * kUnitsPerSecond;

// Stands in for the target in the overloads that take DSSourceInfo, as their callers pass none.
constexpr ZDTarget kNoTarget{};

template <class Record>
bool IsAllZero(const Record& record)
{
    // Comparing bytes is valid only for a type without padding or floating-point members, where
    // equal values have equal bytes. A new member that breaks this stops the build here.
    static_assert(std::has_unique_object_representations_v<Record>);
    static constexpr Record kZero{};
    return std::memcmp(&record, &kZero, sizeof record) == 0;
}

HRESULT CheckSource(const ZDSource* source)
{
    if (!source)
        return E_POINTER;
    // One comparison covers all three counts. The loops below index the record's arrays by these
    // counts without further checks, so a source must pass here before it is used or stored.
    const ULONG most = std::max({source->videoCount, source->audioCount, source->subpictureCount});
    return most <= kZDMaxStreams ? S_OK : E_INVALIDARG;
}

// The indices of the video entries that are not empty.
std::vector<ULONG> VideoStreams(const ZDSource& source)
{
    // Entries may have gaps, and the original index is kept because the source, the target, the
    // result and the profile's streams are all addressed by it. If the second of three entries is
    // all zero, the list is 0 and 2.
    std::vector<ULONG> streams;
    for (ULONG i = 0; i < source.videoCount; ++i) {
        if (!IsAllZero(source.video[i].format))
            streams.push_back(i);
    }
    return streams;
}

// a × b / divisor, from 0 to a limit that leaves room to add up all streams.
LONGLONG Scale(LONGLONG a, LONGLONG b, LONGLONG divisor)
{
    // 2^56 is 1/128 of the LONGLONG range, so over a hundred results at the limit can be summed
    // without overflow.
    constexpr LONGLONG kLimit = LONGLONG{1} << 56;
    // The exact integer path serves as long as the product fits. A negative quotient, as from a
    // negative duration, becomes 0.
    if (LONGLONG product; !__builtin_mul_overflow(a, b, &product))
        return std::clamp<LONGLONG>(product / divisor, 0, kLimit);
    // Only a product beyond 64 bits gets here. A double may lose the lowest digits, but it does
    // not wrap, and the clamp comes before the cast so that the conversion stays in range.
    const double quotient =
        static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(divisor);
    return static_cast<LONGLONG>(std::clamp<double>(quotient, 0, kLimit));
}

// The part of a second at the end is dropped: 1000 bit/s over 2.9 s counts as 2000 bits. Video
// sizes go through Scale with the full duration instead.
LONGLONG BitsOfWholeSeconds(ULONG bitrate, LONGLONG duration)
{
    return Scale(bitrate, duration / kUnitsPerSecond, 1);
}

LONGLONG CalculateOverhead(const char* kind, LONGLONG duration, LONGLONG perSecond)
{
    kProfileLog.Progress("CProfileCalculator::Calculate%sOverhead", kind);
    // Even an empty or very short track counts as one second: at 300 per second, 0.4 s gives 300
    // and 2.9 s gives 600.
    return std::max<LONGLONG>(duration / kUnitsPerSecond, 1) * perSecond;
}

// Hands the result back unchanged, so it can wrap a call inside RETURN_IF_FAILED; success codes
// are not logged.
HRESULT Logged(const char* method, const char* step, HRESULT hr)
{
    if (FAILED(hr))
        kProfileLog.Error("CProfileCalculator::%s: %s failed %s", method, step, HResultText(hr));
    return hr;
}

HRESULT Convert(const char* method, DSSourceInfo** sources, LONG count, ZDSource& source)
{
    kProfileLog.Progress("CProfileCalculator::%s", method);
    return Guarded([&] {
        return Logged(method, "DSSource2ZDSource", DSSource2ZDSource(sources, count, source));
    });
}

} // namespace

STDMETHODIMP CProfileCalculator::SetSource(const ZDSource* source)
{
    // The check comes before the assignment, so a rejected source leaves the stored one as it was.
    RETURN_IF_FAILED(CheckSource(source));
    kProfileLog.Progress("CProfileCalculator::SetSource");
    m_source = *source;
    return S_OK;
}

STDMETHODIMP CProfileCalculator::GetSource(ZDSource** source)
{
    if (!source)
        return E_POINTER;
    kProfileLog.Progress("CProfileCalculator::GetSource");
    // A source that was not set, or was set to all zeros, gives S_FALSE, and the caller's pointer
    // is not written. Callers must tell this apart from S_OK before they read it.
    if (IsAllZero(m_source)) {
        kProfileLog.Progress("CProfileCalculator::GetSource source is empty");
        return S_FALSE;
    }
    *source = static_cast<ZDSource*>(CoTaskMemAlloc(sizeof(ZDSource)));
    // The record is a copy in COM task memory, which the caller must release with CoTaskMemFree.
    return *source ? SetOut(*source, m_source) : E_OUTOFMEMORY;
}

// The switches live in the parameter set under the calculator's object, not in this class, so they
// are part of the profile's own settings.
HRESULT CProfileCalculator::SetSwitch(const char* key, BOOL value)
{
    return Guarded(
        [&] { return IgnoreRefusal(SetParamInt(ParamSet(), value, key, kCalculatorObject)); });
}

HRESULT CProfileCalculator::GetSwitch(const char* key, BOOL* value)
{
    return Guarded([&] { return SetOut(value, GetParamInt(ParamSet(), key, kCalculatorObject)); });
}

STDMETHODIMP CProfileCalculator::SetAutomatic(BOOL value)
{
    return SetSwitch(kAutomaticKey, value);
}

STDMETHODIMP CProfileCalculator::SetAutoResize(BOOL value)
{
    return SetSwitch(kAutoResizeKey, value);
}

STDMETHODIMP CProfileCalculator::GetAutomatic(BOOL* value)
{
    return GetSwitch(kAutomaticKey, value);
}

STDMETHODIMP CProfileCalculator::GetAutoResize(BOOL* value)
{
    return GetSwitch(kAutoResizeKey, value);
}

LONGLONG CProfileCalculator::OverheadPerSecond() const
{
    // Any nonzero value of the muxer's setting selects the higher figure.
    const bool streaming = GetParamInt(ParamSet(), "mpeg4mux.streaming_extention", kMp4MuxerObject);
    return streaming ? kStreamingTrackOverhead : kTrackOverhead;
}

STDMETHODIMP CProfileCalculator::GetEstimatedSizes(LONGLONG* video, LONGLONG* audio,
                                                   LONGLONG* subpicture, LONGLONG* overhead)
{
    if (!video || !audio || !subpicture || !overhead)
        return E_POINTER;
    kProfileLog.Progress("CProfileCalculator::GetEstimatedSizes");
    return Guarded([&] {
        const LONGLONG perSecond = OverheadPerSecond();
        // Sums are kept in locals and handed out together at the end, so a failure in any stream
        // leaves all four outputs untouched.
        LONGLONG videoSum = 0, audioSum = 0, subpictureSum = 0, overheadSum = 0;
        ULONG bitrate = 0;
        for (ULONG i = 0; i < m_source.audioCount; ++i) {
            const ZDSourceAudio& entry = m_source.audio[i];
            // The entry's index is also the profile's stream index. The source's bitrate goes
            // along because the audio view answers with it for some codecs.
            RETURN_IF_FAILED(kProfileLog.Check(
                m_audio.GetEstimatedBitrate(i, &bitrate, entry.format.bitrate),
                "CProfileCalculator::GetEstimatedSizes: audioCalculator->GetEstimatedBitrate %s "));
            // Bits are summed over whole seconds, then turned into bytes: 128000 bit/s over 10.5 s
            // gives 1280000 bits, or 160000 bytes.
            audioSum += BitsOfWholeSeconds(bitrate, entry.duration) / 8;
            overheadSum += CalculateOverhead("Audio", entry.duration, perSecond);
        }
        for (const auto& entry : std::span(m_source.subpicture, m_source.subpictureCount)) {
            subpictureSum += BitsOfWholeSeconds(entry.bitrate, entry.duration) / 8;
            overheadSum += CalculateOverhead("Subpicture", entry.duration, kSubpictureOverhead);
        }
        for (const ULONG i : VideoStreams(m_source)) {
            RETURN_IF_FAILED(kProfileLog.Check(
                m_video.GetEstimatedBitrate(i, &bitrate),
                "CProfileCalculator::GetEstimatedSizes: videoCalculator->GetEstimatedBitrate %s "));
            // The full duration counts here: 1000000 bit/s over 2.5 s gives 312500 bytes.
            videoSum += Scale(bitrate, m_source.video[i].duration, kBitTimePerByte);
            overheadSum += CalculateOverhead("Video", m_source.video[i].duration, perSecond);
        }
        *video = videoSum;
        *audio = audioSum;
        *subpicture = subpictureSum;
        *overhead = overheadSum;
        return S_OK;
    });
}

HRESULT CProfileCalculator::OptimizeAudio(const Job& job)
{
    // The loop counter is the result's own count, so after a failure it tells how many streams
    // were finished.
    ULONG& i = job.result.audioCount;
    for (i = 0; i < job.source.audioCount; ++i)
        RETURN_IF_FAILED(
            Logged(job.method, "audioCalculator->OptimizeToBitrate",
                   m_audio.OptimizeToBitrate(&job.source.audio[i], &job.target.audio[i],
                                             &job.result.audio[i], i, job.write)));
    return S_OK;
}

// The bitrate goes to the view by pointer, and what it holds after the call is what the result
// records. The caller sees that value too, and OptimizeToFileSize relies on it to add up the size.
HRESULT CProfileCalculator::OptimizeVideo(const Job& job, ULONG stream, ULONG& bitrate)
{
    const ZDTargetVideo& target = job.target.video[stream];
    ZDTargetVideo& result = job.result.video[stream];
    RETURN_IF_FAILED(Logged(job.method, "videoCalculator->OptimizeToBitrate",
                            m_video.OptimizeToBitrate(
                                &job.source.video[stream].format, &bitrate, &target.dar,
                                &target.par, target.format.timeIncrement,
                                target.format.timeResolution, &result.format, stream, job.write)));
    result.bitrate = bitrate;
    ++job.result.videoCount;
    return S_OK;
}

HRESULT CProfileCalculator::OptimizeToTargetBitrates(const Job& job)
{
    RETURN_IF_FAILED(OptimizeAudio(job));
    for (const ULONG i : VideoStreams(job.source)) {
        // Each stream starts from a fresh copy of its own target, as the job's target is const and
        // OptimizeVideo needs a variable it can pass on for writing.
        ULONG bitrate = job.target.video[i].bitrate;
        RETURN_IF_FAILED(OptimizeVideo(job, i, bitrate));
    }
    return S_OK;
}

// One figure for all video streams; 0, which the view takes for the profile's own rate, only when
// the duration is unknown.
ULONG CProfileCalculator::VideoBitrateFor(const ZDSource& source, LONGLONG bytes) const
{
    const LONGLONG duration = source.video[0].duration;
    if (duration <= 0)
        return 0;
    // The budget becomes a total rate and is then split evenly: 10000000 bytes over 80 s is
    // 1000000 bit/s, or 500000 for each of two streams. The caller has already turned away a
    // videoCount of 0, which would divide by zero here.
    const ULONG bitrate = Saturate(Scale(bytes, kBitTimePerByte, duration)) / source.videoCount;
    if (bitrate != 0)
        return bitrate;
    // A budget too small for even 1 bit/s must not come out as 0, since that would ask for the
    // profile's own rate. The first stream's lower limit is used, or 1 if that is 0.
    return std::max<ULONG>(VideoStream(ParamSet(), 0).GetConstraints().bitrate.min, 1);
}

HRESULT CProfileCalculator::OptimizeToFileSize(const Job& job, LONGLONG fileSize)
{
    const ZDSource& source = job.source;
    if (source.videoCount == 0)
        return E_INVALIDARG;
    // Audio goes first because the bitrates it ends up with decide how much is left for video.
    RETURN_IF_FAILED(OptimizeAudio(job));

    const LONGLONG perSecond = OverheadPerSecond();
    LONGLONG otherBits = 0;
    const auto addTrack = [&](const char* kind, ULONG bitrate, LONGLONG duration) {
        otherBits +=
            BitsOfWholeSeconds(bitrate, duration) + CalculateOverhead(kind, duration, perSecond);
    };
    for (ULONG i = 0; i < source.audioCount; ++i)
        addTrack("Audio", job.result.audio[i].bitrate, source.audio[i].duration);
    for (const auto& entry : std::span(source.subpicture, source.subpictureCount))
        addTrack("Audio", entry.bitrate, entry.duration);
    // Video tracks enter with a bitrate of 0, so that only their container overhead is taken from
    // the budget before it is shared out.
    for (const ULONG i : VideoStreams(source))
        addTrack("Video", 0, source.video[i].duration);

    LONGLONG size = otherBits / 8;
    // Taking the larger value first keeps the budget from going negative: with 700 allowed and
    // 1000 already used it is 0, and the video then gets the lowest rate.
    ULONG bitrate = VideoBitrateFor(source, std::max(fileSize, size) - size);
    for (const ULONG i : VideoStreams(source)) {
        RETURN_IF_FAILED(OptimizeVideo(job, i, bitrate));
        // Adds what the view settled on, not what was asked for, so that the comparison below
        // judges the result as it was recorded.
        size += Scale(bitrate, source.video[i].duration, kBitTimePerByte);
    }
    if (size <= fileSize)
        return S_OK;
    kProfileLog.Progress("CProfileCalculator::OptimizeToFileSize: (llTargetFileSize != 0) && "
                         "(llResultFileSize > llTargetFileSize)");
    // A success code: the result is complete, and stored if write was set, but its size is above
    // the one asked for. A caller that tests only for failure will miss this.
    return S_FALSE;
}

STDMETHODIMP CProfileCalculator::OptimizeBitrateWithSource(const ZDSource* source,
                                                           const ZDTarget* target,
                                                           LONGLONG fileSize, ZDTarget* result,
                                                           BOOL write)
{
    if (!target || !result)
        return E_POINTER;
    RETURN_IF_FAILED(CheckSource(source));
    // The job must be built before the result is cleared, because it takes its copy of the target
    // here. In the other order, a caller that passes one record as both would lose its targets.
    const Job job{fileSize ? "OptimizeToFileSize" : "OptimizeToTraget", *source, *target, *result,
                  write};
    *result = {};
    kProfileLog.Progress("CProfileCalculator::OptimizeBitrate: %d", fileSize);
    kProfileLog.Progress("CProfileCalculator::%s", job.method);
    return Guarded([&] {
        // A file size of 0 means that no size was asked for, and the target's bitrates apply. Any
        // other value, even a negative one, takes the size path.
        return fileSize ? OptimizeToFileSize(job, fileSize) : OptimizeToTargetBitrates(job);
    });
}

STDMETHODIMP CProfileCalculator::OptimizeToTargetWithSource(const ZDSource* source,
                                                            const ZDTarget* target,
                                                            ZDTarget* result, BOOL write)
{
    if (!target || !result)
        return E_POINTER;
    RETURN_IF_FAILED(CheckSource(source));
    kProfileLog.Progress("CProfileCalculator::OptimizeToTarget");
    return Guarded([&] {
        // Unlike OptimizeBitrateWithSource, nothing is cleared first, so fields that the views
        // don't write keep the caller's values.
        const Job job{"OptimizeToTarget", *source, *target, *result, write};
        const HRESULT audio = OptimizeAudio(job);
        // The result describes the source's streams, also those that a failure left undone.
        result->audioCount = source->audioCount;
        RETURN_IF_FAILED(audio);
        // Set before the loop, so the count is right even if a video stream fails.
        result->videoCount = source->videoCount;
        for (const ULONG i : VideoStreams(*source))
            RETURN_IF_FAILED(
                Logged(job.method, "videoCalculator->OptimizeToSize",
                       m_video.OptimizeToSize(&source->video[i].format, &job.target.video[i].format,
                                              &result->video[i].format, &result->video[i].bitrate,
                                              i, write)));
        return S_OK;
    });
}

STDMETHODIMP CProfileCalculator::OptimizeWithSource(const ZDSource* source, ZDTarget* result,
                                                    BOOL write)
{
    if (!result)
        return E_POINTER;
    RETURN_IF_FAILED(CheckSource(source));
    kProfileLog.Progress("CProfileCalculator::Optimize");
    return Guarded([&] {
        // Both counts restart at 0 and rise after each stream that succeeds, so streams that a
        // failure cut off are not counted. The entries themselves are not cleared.
        result->audioCount = result->videoCount = 0;
        for (ULONG i = 0; i < source->audioCount; ++i) {
            RETURN_IF_FAILED(
                Logged("Optimize", "audioCalculator->Optimize",
                       m_audio.Optimize(&source->audio[i], &result->audio[i], i, write)));
            ++result->audioCount;
        }
        for (const ULONG i : VideoStreams(*source)) {
            RETURN_IF_FAILED(
                Logged("Optimize", "videoCalculator->Optimize",
                       m_video.Optimize(&source->video[i].format, &result->video[i].format,
                                        &result->video[i].bitrate, i, write)));
            ++result->videoCount;
        }
        return S_OK;
    });
}

STDMETHODIMP CProfileCalculator::OptimizeBitrate(const ZDTarget* target, LONGLONG fileSize,
                                                 ZDTarget* result, BOOL write)
{
    // Before any SetSource the stored record has no streams: a nonzero file size then gives
    // E_INVALIDARG, and a size of 0 succeeds with an empty result.
    return OptimizeBitrateWithSource(&m_source, target, fileSize, result, write);
}

STDMETHODIMP CProfileCalculator::OptimizeToTarget(const ZDTarget* target, ZDTarget* result,
                                                  BOOL write)
{
    return OptimizeToTargetWithSource(&m_source, target, result, write);
}

STDMETHODIMP CProfileCalculator::Optimize(ZDTarget* result, BOOL write)
{
    return OptimizeWithSource(&m_source, result, write);
}

STDMETHODIMP CProfileCalculator::SetSource(DSSourceInfo** sources, LONG count)
{
    ZDSource source;
    RETURN_IF_FAILED(Convert("SetSource", sources, count, source));
    // Conversion goes to a local record, so if it fails the stored source stays. The other
    // overload then checks the counts and makes the copy.
    return SetSource(&source);
}

STDMETHODIMP CProfileCalculator::OptimizeBitrate(DSSourceInfo** sources, LONG count,
                                                 LONGLONG fileSize, ZDTarget* result, BOOL write)
{
    ZDSource source;
    // The result pointer is tested first, so a null one costs no conversion. The stored source is
    // neither read nor changed by this overload.
    RETURN_IF_FAILED(result ? Convert("OptimizeBitrate", sources, count, source) : E_POINTER);
    // With a file size of 0, each video stream starts from a target bitrate of 0, which leaves the
    // rate to the profile.
    return OptimizeBitrateWithSource(&source, &kNoTarget, fileSize, result, write);
}

STDMETHODIMP CProfileCalculator::OptimizeToTarget(DSSourceInfo** sources, LONG count,
                                                  ZDTarget* result, BOOL write)
{
    ZDSource source;
    RETURN_IF_FAILED(result ? Convert("OptimizeToTarget", sources, count, source) : E_POINTER);
    return OptimizeToTargetWithSource(&source, &kNoTarget, result, write);
}

STDMETHODIMP CProfileCalculator::Optimize(DSSourceInfo** sources, LONG count, ZDTarget* result,
                                          BOOL write)
{
    ZDSource source;
    RETURN_IF_FAILED(result ? Convert("Optimize", sources, count, source) : E_POINTER);
    return OptimizeWithSource(&source, result, write);
}

} // namespace zelto
