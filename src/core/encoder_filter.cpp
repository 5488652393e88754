/*
 * Implements the part of an encoder filter that does not depend on the codec: type checks, output
 * buffers, statistics and the flow of samples. Receive hands each picture to Add, and
 * DeliverPendingUnits then fetches finished units with Get and sends them downstream; EndOfStream
 * does the same after Flush. Results pass through AbortIfFailed, so a failure that is not a
 * refusal aborts streaming.
 */
#include "core/encoder_filter.h"

#include "core/chapters.h"
#include "core/video_format.h"

#include <algorithm>
#include <limits>

namespace zelto {
namespace {

constexpr LONG kOutputBuffers = 8;
// Units of large pictures take many megabytes in the worst case. Fewer buffers then do, as long as
// there are enough for the muxer's needs.
constexpr LONG kFewestOutputBuffers = 4;
constexpr std::uint64_t kOutputMemory = 128 << 20;
constexpr LONG kOutputAlignment = 16;
// Noise codes to more than its raw size, and the headers alone outweigh a tiny picture.
constexpr std::uint64_t kLeastOutputSize = 2 << 20;

} // namespace

STDMETHODIMP CEncoderStatistics::GetStatistics(Statistics* statistics)
{
    const std::lock_guard lock(m_statisticsMutex);
    // Gives the average since the last reset, not the current speed. Right after a reset no time
    // may have passed, so the rate is then 0 instead of a division by zero.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    return SetOut(statistics,
                  Statistics{elapsed.count() > 0 ? m_frames / elapsed.count() : 0, m_frames});
}

void CEncoderStatistics::ResetStatistics()
{
    const std::lock_guard lock(m_statisticsMutex);
    m_frames = 0;
    m_start = std::chrono::steady_clock::now();
}

void CEncoderStatistics::CountFrame()
{
    const std::lock_guard lock(m_statisticsMutex);
    ++m_frames;
}

HRESULT CZeltoEncoderFilter::CheckInputType(const CMediaType& type)
{
    const bool accepted =
        IsPlanarYuv420(type) && type.subtype == MEDIASUBTYPE_YV12 && type.pbFormat;
    return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZeltoEncoderFilter::CheckTransform(const CMediaType& input, const CMediaType& output)
{
    const bool accepted =
        IsPlanarYuv420(input) && output.majortype == MEDIATYPE_Video && !output.bFixedSizeSamples;
    // Encoded units differ in length, so an output type that promises samples of fixed size is
    // refused.
    return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZeltoEncoderFilter::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES& request)
{
    if (!allocator)
        return E_POINTER;
    if (!InputPin().IsConnected())
        return VFW_E_NOT_CONNECTED;
    const CVideoInfoHeader2 format(&InputPin().CurrentMediaType());
    if (!format.IsUsable())
        return E_UNEXPECTED;
    const std::uint64_t size = std::max(LargestUnit(format.bmiHeader), kLeastOutputSize);
    // The buffer size is a LONG, so a larger value could not be passed on without being cut.
    if (size > std::numeric_limits<LONG>::max())
        return E_OUTOFMEMORY;
    // As many buffers as fit in 128 MiB, but from 4 to 8. At 1920x1080 a unit is 3110400 bytes and
    // 43 would fit, so there are 8; at 7680x4320 only 2 would fit, so there are 4.
    const auto buffers =
        std::clamp<std::uint64_t>(kOutputMemory / size, kFewestOutputBuffers, kOutputBuffers);
    request = {.cBuffers = static_cast<LONG>(buffers),
               .cbBuffer = static_cast<LONG>(size),
               .cbAlign = kOutputAlignment};
    return RequireBuffers(allocator, request);
}

std::uint64_t CZeltoEncoderFilter::LargestUnit(const BITMAPINFOHEADER& input) const
{
    // The product is taken in 64 bits, as two large sides could overflow 32. The height is
    // negative for top-down pictures, hence the absolute value. Three halves of the pixel count is
    // the raw size of 4:2:0.
    const std::uint64_t pixels = std::abs(std::int64_t{input.biWidth} * input.biHeight);
    return pixels * 3 / 2;
}

HRESULT CZeltoEncoderFilter::BreakConnect(PIN_DIRECTION direction)
{
    return direction == PINDIR_INPUT ? Exit() : S_OK;
}

HRESULT CZeltoEncoderFilter::StartStreaming()
{
    ResetStatistics();
    return OnStart();
}

// A refusal goes back to the caller as it is, without aborting the stream.
HRESULT CZeltoEncoderFilter::AbortIfFailed(HRESULT hr)
{
    return FAILED(hr) && !IsRefusal(hr) ? AbortStreaming(hr) : hr;
}

template <class Call>
HRESULT CZeltoEncoderFilter::CallCodec(Call call)
{
    return AbortIfFailed(Guarded(call));
}

HRESULT CZeltoEncoderFilter::Receive(IMediaSample* sample)
{
    // Samples of other streams are not pictures to encode and go downstream unchanged.
    if (InputPin().SampleProps().dwStreamId != AM_STREAM_MEDIA)
        return OutputPin().Deliver(sample);
    REFERENCE_TIME start = 0, stop = 0;
    RETURN_IF_FAILED(AbortIfFailed(sample->GetTime(&start, &stop)));
    // Pictures that start before time zero are skipped without an error, and the codec never sees
    // them.
    if (start < 0)
        return S_OK;
    const HRESULT added = CallCodec([&] { return Add(sample, IsChapterSample(sample)); });
    RETURN_IF_FAILED(added);
    // Both codes are successes after which there is nothing to fetch. Any other success means that
    // units are waiting.
    return added == kPictureDropped || added == kNoOutputYet ? S_OK : DeliverPendingUnits();
}

// Takes a fresh output sample for each unit, since the one just delivered may still be in use
// downstream. With kNoUnit the sample is released undelivered; with kMoreUnits the loop goes round
// again; any other success marks the last unit.
HRESULT CZeltoEncoderFilter::DeliverPendingUnits()
{
    for (;;) {
        ComPtr<IMediaSample> unit;
        RETURN_IF_FAILED(AbortIfFailed(InitializeOutputSample(unit)));
        const HRESULT fetched = CallCodec([&] { return Get(unit); });
        RETURN_IF_FAILED(fetched);
        if (fetched == kNoUnit)
            return S_OK;
        const HRESULT delivered = DeliverUnit(unit);
        if (FAILED(delivered) || fetched != kMoreUnits)
            return delivered;
    }
}

HRESULT CZeltoEncoderFilter::DeliverUnit(IMediaSample* unit)
{
    const HRESULT hr = AbortIfFailed(OutputPin().Deliver(unit));
    // S_FALSE is a success code too, but means that downstream did not take the unit, so it is not
    // counted.
    if (hr == S_OK)
        CountFrame();
    return hr;
}

HRESULT CZeltoEncoderFilter::EndOfStream()
{
    // The codec may still hold pictures. Their units must go out before the end of stream does,
    // because downstream expects no samples after it.
    const HRESULT flushed = CallCodec([&] { return Flush(); });
    RETURN_IF_FAILED(flushed);
    if (flushed == kOutputReady)
        RETURN_IF_FAILED(DeliverPendingUnits());
    return CZeltoTransformFilter::EndOfStream();
}

HRESULT CZeltoEncoderFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    OnSeek(start, stop);
    return CZeltoTransformFilter::NewSegment(start, stop, rate);
}

HRESULT CZeltoEncoderFilter::LoadChapters(IZDParamSet* set)
{
    if (!set)
        return E_POINTER;
    const auto chapters = MakeObject<CChapters>();
    // A list that breaks off at a bad time still marks the chapters before it.
    chapters->SetParamSet(set, nullptr);
    // Lets go of the set but keeps the chapters just read, so the filter does not hold on to the
    // caller's object. The new list replaces the old one only after this.
    chapters->SetParamSet(nullptr, nullptr);
    m_chapters = chapters;
    return S_OK;
}

bool CZeltoEncoderFilter::IsChapterSample(IMediaSample* sample) const
{
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without a stop time gives a different success code, so it never counts as a
    // chapter: there is no span to search. The null name asks only whether a chapter exists.
    return m_chapters && sample->GetTime(&start, &stop) == S_OK &&
           m_chapters->FindChapter(start, stop, nullptr) == S_OK;
}

} // namespace zelto
