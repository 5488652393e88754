// The frame of every video encoder filter: it turns the streaming calls into those of
// CZeltoBaseEncoder, forces a key frame at each chapter and keeps the statistics. The codec is
// called on the upstream filter's thread; coded units leave through the output pin's queue.
#pragma once

#include "core/filter_bases.h"

#include <zelto/chapters.h>
#include <zelto/encoder_statistics.h>
#include <zelto/param_set.h>

#include <chrono>

namespace zelto {

/// What a concrete encoder supplies. A failure of Add, Get or Flush aborts the graph.
class CZeltoBaseEncoder {
public:
    // Results of Add and Flush.
    static constexpr HRESULT kOutputReady = 0;
    static constexpr HRESULT kPictureDropped = 1;
    static constexpr HRESULT kNoOutputYet = 2;
    // Results of Get.
    static constexpr HRESULT kLastUnit = 0;
    static constexpr HRESULT kNoUnit = 1;
    static constexpr HRESULT kMoreUnits = 2;

    virtual ~CZeltoBaseEncoder() = default;

    /// The concrete filter calls this itself, once it is connected. No encoder reads the numbers.
    virtual HRESULT Init(const CMediaType* input, DWORD, DWORD, DWORD) = 0;
    /// The input's connection breaks, or an attempt to connect it has failed.
    virtual HRESULT Exit() = 0;
    /// The output types, from position 0 until the result is not S_OK.
    virtual HRESULT Types(int position, CMediaType& type) = 0;
    virtual HRESULT Add(IMediaSample* picture, bool forceKeyFrame) = 0;
    /// `unit` arrives with the times and flags of the last picture.
    virtual HRESULT Get(IMediaSample* unit) = 0;
    /// The input has ended; kOutputReady has the rest fetched with Get.
    virtual HRESULT Flush() = 0;
    virtual HRESULT OnStart() = 0;
    virtual HRESULT OnStop() = 0;
    /// A new segment begins. The result is not used.
    virtual HRESULT OnSeek(REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
};

/// Counts on the streaming thread what a host's thread asks for.
class CEncoderStatistics : public Chain<IZDEncoderStatistics> {
public:
    STDMETHODIMP GetStatistics(Statistics* statistics) override;

protected:
    void ResetStatistics();
    void CountFrame();

private:
    std::mutex m_statisticsMutex;
    DWORD m_frames = 0;
    std::chrono::steady_clock::time_point m_start;
};

class CZeltoEncoderFilter : public Implements<CZeltoTransformFilter, CEncoderStatistics>,
                            public CZeltoBaseEncoder {
public:
    CZeltoEncoderFilter(IUnknown* outer, REFCLSID clsid) : Implements(outer, clsid) {}

    /// Accepts YV12 alone; encoders that take more replace it.
    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;
    HRESULT GetMediaType(int position, CMediaType& type) override { return Types(position, type); }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT BreakConnect(PIN_DIRECTION direction) override;

    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override { return OnStop(); }

    /// The most bytes that one coded picture of that input can take: by default its raw size.
    virtual std::uint64_t LargestUnit(const BITMAPINFOHEADER& input) const;

    /// Takes the chapters from the set's object "chapters". Only while the filter is stopped.
    HRESULT LoadChapters(IZDParamSet* set);
    /// Whether a chapter starts at or after the sample's start, and before its stop.
    bool IsChapterSample(IMediaSample* sample) const;

    /// Fetches and delivers all that is ready. An encoder whose units come by another way than Get
    /// replaces it, and hands each to DeliverUnit.
    virtual HRESULT DeliverPendingUnits();
    /// Delivers and counts one unit; a failure aborts the graph.
    HRESULT DeliverUnit(IMediaSample* unit);
    /// Passes a result through. A failure, unless it only says that the graph stops, aborts it.
    HRESULT AbortIfFailed(HRESULT hr);

private:
    template <class Call>
    HRESULT CallCodec(Call call);

    ComPtr<IZDChapters> m_chapters;
};

} // namespace zelto
