// The deinterlacer, over libavfilter's yadif: a picture out for each one in, one picture late.

#include "companion/filters/creators.h"
#include "companion/filters/video_filter.h"

#include <zelto/foreign/filters.h>

#include <dvdmedia.h>

#include <algorithm>
#include <deque>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace zelto::companion {
namespace {

// A filter graph of buffer, yadif and buffersink, fixed to one picture size and field order. The
// graph owns its filters; m_source and m_sink only point into it.
class Yadif {
public:
    Yadif(const Area& picture, bool bottomFirst, bool highQuality)
    {
        const std::string size =
            std::to_string(picture.width).append("x").append(std::to_string(picture.height));
        m_graph->nb_threads = 1;
        // The time base is nominal: pictures are numbered 0, 1, 2 and so on, and their real times
        // wait outside the graph.
        m_source = Append(nullptr, "buffer", "pix_fmt=yuv420p:time_base=1/25:video_size=" + size);
        AVFilterContext* yadif = Append(
            m_source, "yadif",
            std::string{highQuality ? "mode=send_frame" : "mode=send_frame_nospatial"}.append(
                bottomFirst ? ":parity=bff" : ":parity=tff"));
        m_sink = Append(yadif, "buffersink", "");
        Check(avfilter_graph_config(m_graph.get(), nullptr), "setting up the deinterlacer");
    }

    // Null ends the stream.
    void Push(Frame frame)
    {
        if (frame)
            frame->pts = m_count++;
        // The source takes over the frame's data, and the emptied frame is freed on return.
        Check(av_buffersrc_add_frame(m_source, frame.get()), "deinterlacing");
    }

    Frame Pull()
    {
        Frame frame{Allocated(av_frame_alloc())};
        const int status = av_buffersink_get_frame(m_sink, frame.get());
        // Null means either that yadif needs another picture first or that the stream has ended;
        // both stop the loop in Pass.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return nullptr;
        Check(status, "deinterlacing");
        return frame;
    }

private:
    AVFilterContext* Append(AVFilterContext* tail, const char* name, const std::string& options)
    {
        AVFilterContext* filter = nullptr;
        Check(avfilter_graph_create_filter(&filter, avfilter_get_by_name(name), name,
                                           options.empty() ? nullptr : options.c_str(), nullptr,
                                           m_graph.get()),
              name);
        if (tail)
            Check(avfilter_link(tail, 0, filter, 0), name);
        return filter;
    }

    AvPtr<AVFilterGraph, avfilter_graph_free> m_graph{Allocated(avfilter_graph_alloc())};
    AVFilterContext* m_source;
    AVFilterContext* m_sink;
    std::int64_t m_count = 0;
};

class Deinterlacer : public Implements<VideoFilter, IDeinterlacer> {
public:
    explicit Deinterlacer(IUnknown* outer) : Implements(outer, CLSID_ForeignDeinterlacer) {}

    STDMETHODIMP SetEnabled(BOOL enabled) override
    {
        // The output type depends on this setting, so the output has to be agreed again. No graph
        // needs changing, since it is made anew at the first picture after a rewind.
        return Configure([&] { m_enabled = enabled; });
    }
    STDMETHODIMP SetHighQuality(BOOL high) override
    {
        return Configure([&] { m_highQuality = high; });
    }
    STDMETHODIMP SetMethod(int) override { return S_OK; }
    STDMETHODIMP SetFlags(DWORD, DWORD) override { return S_OK; }

    HRESULT CheckInputType(const CMediaType& type) override
    {
        const auto format = VideoFormat::Of(type, PINDIR_INPUT);
        // While running, a new type must keep the visible size, because the graph was built for
        // it.
        const bool resized =
            format && !IsStopped() && format->layout.visible != m_in.layout.visible;
        return format && format->layout.kind->format == AV_PIX_FMT_YUV420P && !resized
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }

private:
    VideoFormat OutputFormat(const VideoFormat& input) const override
    {
        VideoFormat output = VideoFilter::OutputFormat(input);
        if (m_enabled)
            output.interlace = 0;
        return output;
    }

    HRESULT ProcessPicture(IMediaSample* sample) override
    {
        constexpr int kLeastSide = 6; // yadif needs three lines of colour.
        const Area& visible = m_in.layout.visible;
        if (!m_enabled || std::min(visible.width, visible.height) < kLeastSide)
            return VideoFilter::ProcessPicture(sample);
        if (!m_yadif) {
            // Bottom first means interlaced without the Field1First flag. With IsInterlaced as 1
            // and Field1First as 4, a value of 1 gives bff, while 5, or 0 for progressive input,
            // gives tff.
            const DWORD order =
                m_in.interlace & (AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First);
            m_yadif.emplace(visible, order == AMINTERLACE_IsInterlaced, m_highQuality);
        }
        // yadif keeps pictures after this call returns, so it gets a copy and the input sample can
        // go back to its allocator.
        Frame frame = NewPicture(AV_PIX_FMT_YUV420P, visible.width, visible.height);
        CopyPlanes(m_in.layout.At(SampleBuffer(sample).data(), visible), PlanesOf(*frame),
                   AV_PIX_FMT_YUV420P, visible.width, visible.height);
        // Queued before the push, because the loop in Pass takes one entry for each picture that
        // comes out. The field flags are cleared, as the output is a whole frame.
        m_waiting.push_back(InputPin().SampleProps());
        m_waiting.back().dwTypeSpecificFlags = 0;
        return Pass(std::move(frame));
    }

    // Yields the picture still held back. The graph takes no more after this, which is why
    // EndOfStream rewinds next.
    HRESULT Drain() override { return m_yadif ? Pass(nullptr) : S_OK; }

    void Rewind() override
    {
        VideoFilter::Rewind();
        // The graph and the queue must go together; an entry left over would give its times to a
        // picture of the next stream.
        m_yadif.reset();
        m_waiting.clear();
    }

    HRESULT Pass(Frame input)
    {
        m_yadif->Push(std::move(input));
        // The first picture in gives nothing, the second brings out the first with the first's
        // properties, and the null at the end brings out the last.
        while (const Frame frame = m_yadif->Pull()) {
            // Copied before the pop destroys it. An empty queue makes at() throw, which ends the
            // stream as a failure.
            const AM_SAMPLE2_PROPERTIES properties = m_waiting.at(0);
            m_waiting.pop_front();
            ComPtr<IMediaSample> output;
            RETURN_IF_FAILED(NewOutput(output));
            CopyPlanes(PlanesOf(*frame),
                       m_out.layout.At(SampleBuffer(output).data(), m_out.layout.visible),
                       AV_PIX_FMT_YUV420P, frame->width, frame->height);
            RETURN_IF_FAILED(SetSampleProperties(output, properties));
            if (const HRESULT hr = OutputPin().Deliver(output); hr != S_OK)
                return hr;
        }
        return S_OK;
    }

    bool m_enabled = false;
    bool m_highQuality = true;
    // Empty until the first picture, when the size and field order are known.
    std::optional<Yadif> m_yadif;
    std::deque<AM_SAMPLE2_PROPERTIES> m_waiting;
};

} // namespace

HRESULT CreateDeinterlacer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<Deinterlacer>(outer, object);
}

} // namespace zelto::companion
