// The frame-rate converter. The muxers count samples, so it really drops and repeats them: each
// place in the output shows the last picture that had begun by then.

#include "companion/filters/creators.h"
#include "companion/filters/timeline.h"
#include "companion/filters/video_filter.h"

#include <zelto/foreign/filters.h>

#include <algorithm>
#include <cmath>

namespace zelto::companion {
namespace {

class FrameRateConverter : public Implements<VideoFilter, IFrameRateConverter> {
public:
    explicit FrameRateConverter(IUnknown* outer) : Implements(outer, CLSID_ForeignFrameRate) {}

    STDMETHODIMP SetFrameTime(REFERENCE_TIME time) override
    {
        constexpr REFERENCE_TIME kShortest = kUnitsPerSecond / 10'000;
        return time < kShortest ? E_INVALIDARG : Configure([&] { m_frameTime = time; });
    }
    STDMETHODIMP SetMethod(int) override { return S_OK; }
    STDMETHODIMP SetEnabled(BOOL enabled) override
    {
        return Configure([&] { m_enabled = enabled; });
    }

private:
    // A picture waits here until the next one tells how long it lasts.
    struct Held {
        ComPtr<IMediaSample> sample;
        std::vector<BYTE> copy; // When the sample could not be kept.
        PictureLayout layout;
        AM_SAMPLE2_PROPERTIES properties;
        bool forwardable;
    };

    bool IsConverting() const { return m_enabled && m_frameTime != 0; }

    VideoFormat OutputFormat(const VideoFormat& input) const override
    {
        VideoFormat output = VideoFilter::OutputFormat(input);
        if (IsConverting())
            output.frameTime = m_frameTime;
        return output;
    }

    HRESULT ProcessPicture(IMediaSample* sample) override
    {
        if (!IsConverting())
            return VideoFilter::ProcessPicture(sample);
        const AM_SAMPLE2_PROPERTIES& properties = InputPin().SampleProps();
        const REFERENCE_TIME start = m_timeline.Place(properties, DurationOf(properties));
        if (const HRESULT hr = ShowUntil(PlaceAt(start)); hr != S_OK)
            return hr;
        m_held = {.layout = m_in.layout, .properties = properties, .forwardable = MayForward()};
        if (MayKeep())
            m_held->sample = sample;
        else
            m_held->copy.assign(SampleBuffer(sample).begin(), SampleBuffer(sample).end());
        return S_OK;
    }

    // However short the stream, its picture is shown.
    HRESULT Drain() override
    {
        return ShowUntil(std::max<std::int64_t>(PlaceAt(m_timeline.End()), 1));
    }

    void Rewind() override
    {
        VideoFilter::Rewind();
        m_held.reset();
        m_timeline = {};
        m_next = 0;
    }

    REFERENCE_TIME DurationOf(const AM_SAMPLE2_PROPERTIES& sample) const
    {
        // Some sources stop a picture one unit after its start.
        if (sample.dwSampleFlags & AM_SAMPLE_STOPVALID && sample.tStop > sample.tStart &&
            sample.tStop - 1 > sample.tStart)
            return av_sat_sub64(sample.tStop, sample.tStart);
        return m_in.frameTime != 0 ? m_in.frameTime : m_frameTime;
    }

    std::int64_t PlaceAt(REFERENCE_TIME time) const
    {
        // A little past the half, where the pictures of a halved rate would fall by chance.
        constexpr double kRounding = 0.5625;
        const double places =
            static_cast<double>(time) / kUnitsPerSecond * av_q2d(FrameRateOf(m_frameTime));
        return static_cast<std::int64_t>(std::floor(places + kRounding));
    }

    // The sample itself goes last, since a filter downstream may draw in it.
    HRESULT ShowUntil(std::int64_t end)
    {
        std::optional<Held> held = std::exchange(m_held, std::nullopt);
        HRESULT hr = S_OK;
        while (held && hr == S_OK && m_next < end) {
            const AVRational period = av_inv_q(FrameRateOf(m_frameTime));
            AM_SAMPLE2_PROPERTIES& properties = held->properties;
            properties.dwSampleFlags =
                AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
            properties.tStart = av_rescale_q(m_next, period, kUnit);
            properties.tStop = av_rescale_q(++m_next, period, kUnit);
            hr = m_next == end && held->forwardable
                     ? Forward(held->sample, properties)
                     : DeliverCopy(held->layout,
                                   held->sample ? SampleBuffer(held->sample) : held->copy,
                                   properties);
        }
        return hr;
    }

    HRESULT Forward(IMediaSample* sample, const AM_SAMPLE2_PROPERTIES& properties)
    {
        RETURN_IF_FAILED(SetSampleProperties(sample, properties));
        return DeliverAsItIs(sample);
    }

    REFERENCE_TIME m_frameTime = 0;
    bool m_enabled = false;
    Timeline m_timeline;
    std::optional<Held> m_held;
    std::int64_t m_next = 0;
};

} // namespace

HRESULT CreateFrameRateConverter(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<FrameRateConverter>(outer, object);
}

} // namespace zelto::companion
