/*
 * Pulls packets of one stream from the reader, decodes them, and passes each frame through a
 * libavfilter graph that ends in the wanted format. Next drives it all: it takes what the graph
 * has ready, and only when the graph asks for more does it decode another frame into the same
 * m_frame and feed it in. The graph is built from the first decoded frame, not from the stream's
 * header, and anew whenever a frame's description differs from the last one.
 */
#include "host/decoder.h"

#include <utility>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace zelto::host {
namespace {

constexpr char kCannotConvert[] = "cannot convert the input";

} // namespace

Decoder::Decoder(Reader& reader, int stream, std::vector<std::string> conversion)
    : m_reader(reader), m_stream(*reader.Streams()[stream]), m_conversion(std::move(conversion))
{
    const AVCodecParameters* format = m_stream.codecpar;
    const std::string reason = std::string("cannot decode ") + avcodec_get_name(format->codec_id);
    const AVCodec* codec = avcodec_find_decoder(format->codec_id);
    CheckAv(codec ? 0 : AVERROR_DECODER_NOT_FOUND, reason);
    m_codec = Own(avcodec_alloc_context3(codec));
    CheckAv(avcodec_parameters_to_context(m_codec.get(), format), reason);
    // Has the decoder count time stamps in the stream's units, which DescribeDecoded also states
    // to the graph's source.
    m_codec->pkt_timebase = m_stream.time_base;
    m_codec->thread_count = 0; // one for each processor
    CheckAv(avcodec_open2(m_codec.get(), codec, nullptr), reason);
}

void Decoder::Begin()
{
    // The frame stays in m_frame, so m_begun makes the next call of Next skip its first pull,
    // whose unref would discard it.
    m_ended = !Decode();
    m_begun = true;
}

const AVFrame* Decoder::Next()
{
    for (;;) {
        if (!std::exchange(m_begun, false)) {
            av_frame_unref(m_frame.get());
            // Without a graph there is nothing to pull, and EAGAIN leads on to decoding, as when a
            // graph wants more input.
            const int status =
                m_exit ? av_buffersink_get_frame(m_exit, m_frame.get()) : AVERROR(EAGAIN);
            if (status >= 0) {
                // Filters may change the time base: a pts of 40 in 1/1000 becomes 1 in a stream of
                // 1/25.
                if (m_frame->pts != AV_NOPTS_VALUE)
                    m_frame->pts = av_rescale_q(m_frame->pts, av_buffersink_get_time_base(m_exit),
                                                m_stream.time_base);
                return m_frame.get();
            }
            if (m_ended) {
                // A codec's threads take a while to end, which the rest of the run need not wait
                // for; what was decoded lasts without them.
                m_entry = m_exit = nullptr;
                m_converter.reset();
                m_codec.reset();
                return nullptr;
            }
            if (status != AVERROR(EAGAIN))
                CheckAv(status, kCannotConvert);
            m_ended = !Decode();
        }
        // At the end m_frame holds no frame to describe. This must precede the feeding below,
        // which moves the frame's content into the graph.
        if (!m_ended && DescribeDecoded() != m_convertedFormat)
            BuildConverter();
        // A null frame tells the graph that its input has ended, so that the following pulls drain
        // what its filters hold. There is no entry if nothing was ever decoded.
        if (m_entry)
            CheckAv(av_buffersrc_add_frame(m_entry, m_ended ? nullptr : m_frame.get()),
                    kCannotConvert);
    }
}

bool Decoder::Decode()
{
    for (;;) {
        int status = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (status == AVERROR_EOF)
            return false;
        if (status >= 0)
            break;
        if (status == AVERROR(EAGAIN)) {
            const bool more = m_reader.Read(m_stream.index, *m_packet);
            // An empty packet would end the stream.
            if (more && m_packet->size == 0)
                continue;
            // A null packet starts the drain: the codec then hands out the frames it still holds,
            // and after them AVERROR_EOF.
            status = avcodec_send_packet(m_codec.get(), more ? m_packet.get() : nullptr);
        }
        if (status == AVERROR(ENOMEM))
            throw std::bad_alloc();
        // Other errors don't end the stream: they are noted for Skipped, and the loop goes on.
        m_skipped |= status < 0;
    }
    m_frame->pts = m_frame->best_effort_timestamp;
    return true;
}

// As libavfilter's source for such frames.
std::string Decoder::DescribeDecoded() const
{
    using std::to_string;
    const AVFrame& frame = *m_frame;
    const std::string timeBase =
        "time_base=" + to_string(m_stream.time_base.num) + '/' + to_string(m_stream.time_base.den);
    if (m_codec->codec_type == AVMEDIA_TYPE_VIDEO)
        return "buffer=" + timeBase + ":pix_fmt=" + to_string(frame.format) +
               ":width=" + to_string(frame.width) + ":height=" + to_string(frame.height);
    const AVChannelLayout& layout = frame.ch_layout;
    // Only a native layout goes by name; for others the channel count stands in.
    return "abuffer=" + timeBase + ":sample_fmt=" + to_string(frame.format) +
           ":sample_rate=" + to_string(frame.sample_rate) +
           (layout.order == AV_CHANNEL_ORDER_NATIVE ? ":channel_layout=" + NameOf(layout)
                                                    : ":channels=" + to_string(layout.nb_channels));
}

void Decoder::BuildConverter()
{
    m_convertedFormat = DescribeDecoded();
    m_converter = Own(avfilter_graph_alloc());
    // Both pointed into the previous graph; a null m_exit also keeps the first filter below from
    // being linked to anything.
    m_entry = m_exit = nullptr;
    const auto append = [&](const std::string& text) {
        // Only the first equals sign splits: "buffer=time_base=1/25:pix_fmt=0" gives "buffer" and
        // "time_base=1/25:pix_fmt=0". A filter without one, as "buffersink", gets no options.
        const std::size_t equals = text.find('=');
        const std::string name = text.substr(0, equals);
        const char* options = equals == text.npos ? nullptr : &text[equals + 1];
        AVFilterContext* filter = nullptr;
        CheckAv(avfilter_graph_create_filter(&filter, avfilter_get_by_name(name.c_str()), nullptr,
                                             options, nullptr, m_converter.get()),
                kCannotConvert);
        if (m_exit)
            CheckAv(avfilter_link(m_exit, 0, filter, 0), kCannotConvert);
        return m_exit = filter;
    };
    // The source is the entry; each later append moves only m_exit, which ends at the sink.
    m_entry = append(m_convertedFormat);
    for (const std::string& filter : m_conversion)
        append(filter);
    append(m_codec->codec_type == AVMEDIA_TYPE_VIDEO ? "buffersink" : "abuffersink");
    CheckAv(avfilter_graph_config(m_converter.get(), nullptr), kCannotConvert);
}

} // namespace zelto::host
