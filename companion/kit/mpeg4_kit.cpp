// The EMXV_ functions, over libavcodec.

#include "baseclasses/scope_guard.h"
#include "companion/kit/mpeg4_second_pass.h"
#include "companion/kit/mpeg4_settings.h"
#include "platform/module.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

using namespace zelto;
using namespace zelto::companion;

namespace {

// Opens the statistics, ahead of libavcodec's own lines.
constexpr std::string_view kStatisticsMagic = "Zelto MPEG-4 first pass\n";

// Once opened, the file is closed even after a failed write, and a failure to close counts as one
// too. A table that lacks a function fails in the same way as a refused open.
void WriteStatistics(const EMXV_Statistics& file, const std::string& text)
{
    const int size = static_cast<int>(text.size());
    const bool opened = file.open && file.write && file.close && file.open(file.user, true) >= 0;
    const bool written = opened && file.write(file.user, text.data(), size) == size;
    if (!opened || file.close(file.user) < 0 || !written)
        Fail("cannot write the two-pass statistics");
}

// A failure to open or read leaves the text empty, so the one test at the end catches it along
// with foreign data. That test also finds a text cut off within its last line, as libavcodec ends
// each line with a semicolon and a line break.
std::string ReadStatistics(const EMXV_Statistics& file)
{
    std::string text;
    if (file.open && file.size && file.read && file.close && file.open(file.user, false) >= 0) {
        const ScopeGuard close = [&] { file.close(file.user); };
        const int size = std::max(file.size(file.user), 0);
        text.resize(size);
        if (file.read(file.user, text.data(), size) != size)
            text.clear();
    }
    if (!text.starts_with(kStatisticsMagic) || !text.ends_with(";\n"))
        Fail("the first pass's statistics are missing or damaged");
    text.erase(0, kStatisticsMagic.size());
    return text;
}

template <class Body>
int Status(Body body)
{
    return Succeeds(body) ? EMXV_STATUS_OK : EMXV_STATUS_FAILED;
}

} // namespace

// libavcodec is opened for coding by the first picture, so an encoder that is only asked for its
// headers leaves the statistics alone.
struct EMXV_Encoder {
    const EMXV_Params params;
    std::vector<std::uint8_t> headers;

    EMXV_Encoder(const EMXV_Params& completed, const EMXV_Statistics& file)
        : params{completed}, m_file{file}
    {
        // Opening makes libavcodec fill extradata, which is freed with the probe at the end of
        // this constructor, so the bytes are copied.
        const CodecContext probe = ConfigureEncoder(params);
        Check(avcodec_open2(probe.get(), nullptr, nullptr), "opening the video encoder");
        headers.assign(probe->extradata, probe->extradata + probe->extradata_size);
    }

    bool IsFirstPass() const
    {
        return params.rateControl == EMXV_RATE_FIRST_PASS ||
               params.rateControl == EMXV_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH;
    }

    void Push(const EMXV_Picture& picture)
    {
        if (!m_codec)
            Start();
        // The frame owns nothing, so libavcodec takes a copy.
        const Frame frame{Allocated(av_frame_alloc())};
        frame->format = m_codec->pix_fmt;
        frame->width = params.width;
        frame->height = params.height;
        const std::uint8_t* planes[] = {picture.y, picture.cb, picture.cr};
        const int strides[] = {picture.yStride, picture.cbStride, picture.crStride};
        for (std::size_t i = 0; i < std::size(planes); ++i) {
            frame->data[i] = const_cast<std::uint8_t*>(planes[i]);
            frame->linesize[i] = strides[i];
        }
        // Inside libavcodec, time counts in steps of timeScale: with 1001, a time of 3003 becomes
        // 3, and Pull() multiplies it back to 3003.
        frame->pts = picture.time / params.timeScale;
        frame->pict_type = picture.keyPicture ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // In a second pass the quality has to be asked for before the picture is coded; Encode()
        // then reports the size that came of it.
        frame->quality = m_secondPass ? m_secondPass->NextQuality() : m_codec->global_quality;
        frame->interlaced_frame = params.interlaced;
        frame->top_field_first = params.interlaced && !picture.bottomFieldFirst;
        Encode(frame.get());
    }

    // A null frame makes libavcodec give out all that it still holds. Closing it afterwards lets a
    // further call return at once, so repeated flushes neither drain nor write again.
    void Finish()
    {
        if (!m_codec)
            return;
        Encode(nullptr);
        m_codec.reset();
        if (IsFirstPass())
            WriteStatistics(m_file, m_statistics);
    }

    // The unit points into m_lent and not into a copy, so its data lasts until the next unit is
    // pulled or the encoder closes. A call that finds the queue empty leaves the packet lent
    // before alone.
    bool Pull(EMXV_AccessUnit& unit)
    {
        if (m_packets.empty())
            return false;
        m_lent = std::move(m_packets.front());
        m_packets.pop_front();
        unit = {.keyPicture = (m_lent->flags & AV_PKT_FLAG_KEY) != 0,
                .time = m_lent->pts * params.timeScale,
                .data = m_lent->data,
                .size = m_lent->size};
        return true;
    }

private:
    // m_codec is set only after opening has succeeded, so after a failure the next picture starts
    // afresh. The log offset is added to a message's level: an error, at 16, becomes 72, beyond
    // even trace at 56.
    void Start()
    {
        CodecContext codec = ConfigureEncoder(params);
        m_statistics = kStatisticsMagic;
        if (IsFirstPass())
            codec->flags |= AV_CODEC_FLAG_PASS1;
        // At a constant quantiser there is nothing for a second pass to share out.
        if (params.rateControl == EMXV_RATE_SECOND_PASS && params.bitRate != 0) {
            m_secondPass.emplace(ReadStatistics(m_file), params,
                                 static_cast<double>(codec->bit_rate));
            // A picture that would overrun the buffer is still coded again, more coarsely.
            codec->flags |= AV_CODEC_FLAG_QSCALE;
        }
        // The rate control calls every overrun of its buffer an error, and carries on.
        codec->log_level_offset = AV_LOG_TRACE;
        Check(avcodec_open2(codec.get(), nullptr, nullptr), "opening the video encoder");
        m_codec = std::move(codec);
    }

    // Takes out every packet that is ready before it returns, so the next send is not refused for
    // want of room. EAGAIN means that libavcodec wants another picture first, AVERROR_EOF that the
    // null frame has drained it.
    void Encode(const AVFrame* frame)
    {
        Check(avcodec_send_frame(m_codec.get(), frame), "coding a picture");
        for (;;) {
            Packet packet{Allocated(av_packet_alloc())};
            const int status = avcodec_receive_packet(m_codec.get(), packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            Check(status, "coding a picture");
            if (m_secondPass)
                m_secondPass->NoteCoded(packet->size);
            m_packets.push_back(std::move(packet));
            // stats_out holds the line for the picture just coded and the next one replaces it, so
            // it is added packet by packet.
            if (IsFirstPass())
                m_statistics += m_codec->stats_out;
        }
    }

    const EMXV_Statistics m_file;
    std::string m_statistics;
    std::optional<Mpeg4SecondPass> m_secondPass;
    CodecContext m_codec;
    std::deque<Packet> m_packets;
    Packet m_lent;
};

ZELTO_EXPORT int EMXV_setDefaults(EMXV_Params* params, int preset)
{
    if (!params)
        return EMXV_STATUS_INVALID;
    *params = DefaultParams(preset);
    return EMXV_STATUS_OK;
}

ZELTO_EXPORT int EMXV_checkParams(EMXV_Params* completed, const EMXV_Params* params)
{
    const auto result = params && completed ? Complete(*params) : std::nullopt;
    if (!result)
        return EMXV_STATUS_INVALID;
    *completed = *result;
    return EMXV_STATUS_OK;
}

// The constructor opens libavcodec once for the headers, so settings that it refuses already fail
// here. The statistics are not touched yet.
ZELTO_EXPORT int EMXV_open(EMXV_Encoder** encoder, const EMXV_Params* params,
                           const EMXV_Statistics* statistics)
{
    EMXV_Params completed;
    if (!encoder || EMXV_checkParams(&completed, params) != EMXV_STATUS_OK)
        return EMXV_STATUS_INVALID;
    return Status([&] {
        *encoder = new EMXV_Encoder{completed, statistics ? *statistics : EMXV_Statistics{}};
    });
}

ZELTO_EXPORT int EMXV_getHeaders(EMXV_Encoder* encoder, std::uint8_t* buffer, int* length,
                                 int capacity)
{
    if (!encoder || !buffer || !length)
        return EMXV_STATUS_INVALID;
    *length = static_cast<int>(encoder->headers.size());
    // The length is already set, so a host whose buffer is too small learns how much it needs. The
    // buffer must not be null even for that.
    if (*length > capacity)
        return EMXV_STATUS_BUFFER_TOO_SMALL;
    std::ranges::copy(encoder->headers, buffer);
    return EMXV_STATUS_OK;
}

ZELTO_EXPORT int EMXV_push(EMXV_Encoder* encoder, const EMXV_Picture* picture,
                           long long* /*nextTime*/)
{
    if (!encoder || !picture || !picture->y || !picture->cb || !picture->cr)
        return EMXV_STATUS_INVALID;
    return Status([&] { encoder->Push(*picture); });
}

// To end a stream, a host can call with flush until it gets EMXV_STATUS_NO_OUTPUT: the first call
// drains libavcodec, and the later ones only empty the queue.
ZELTO_EXPORT int EMXV_pull(EMXV_Encoder* encoder, EMXV_AccessUnit* unit, bool flush)
{
    if (!encoder || !unit)
        return EMXV_STATUS_INVALID;
    if (flush && Status([&] { encoder->Finish(); }) != EMXV_STATUS_OK)
        return EMXV_STATUS_FAILED;
    return encoder->Pull(*unit) ? EMXV_STATUS_OK : EMXV_STATUS_NO_OUTPUT;
}

// The handle is cleared first and the encoder freed on return, also when writing the statistics
// fails. If a flush has already closed the codec, Finish() does nothing here.
ZELTO_EXPORT int EMXV_close(EMXV_Encoder** encoder)
{
    if (!encoder || !*encoder)
        return EMXV_STATUS_INVALID;
    const std::unique_ptr<EMXV_Encoder> closing{std::exchange(*encoder, nullptr)};
    // A first pass that is stopped early still leaves statistics for what it saw.
    return closing->IsFirstPass() ? Status([&] { closing->Finish(); }) : EMXV_STATUS_OK;
}
