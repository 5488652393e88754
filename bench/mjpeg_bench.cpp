// The Motion-JPEG encoder against libavcodec's and libjpeg-turbo, in 1080p pictures a second on
// one thread. All code 4:2:2 with the standard Huffman tables, and the peers get their samples in
// the planar form that they read fastest.
#include <cmath>
#include <cstdio>

#include <jpeglib.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "bench/compare.h"
#include "bench/picture.h"
#include "mjpeg/mjpeg.h"

namespace zelto::bench {
namespace {

using namespace mjpeg;

// Codes the picture and returns the size of the result.
using Encoder = std::function<size_t()>;

// With the settings of the encoder filter.
Encoder Ours(const Frame& picture)
{
    const std::shared_ptr<MJPG_Handle> handle(MJPG_create(), MJPG_destroy);
    MJPG_Settings settings;
    MJPG_getDefaults(&settings);
    settings.quality = 120;
    settings.sampling = MJPG_SAMPLING_422;
    MJPG_setParams(handle.get(), &settings);
    return [=] {
        const auto& [data, stride] = std::tie(picture->data, picture->linesize);
        const MJPG_Frame frame{
            data[0], data[1], data[2], stride[0], stride[1], stride[2], MJPG_FORMAT_PLANAR420,
            0,       0,       kWidth,  kHeight};
        uint8_t* output = nullptr;
        int32_t size = 0;
        if (MJPG_encodeFrame(handle.get(), &output, &size, &frame) != MJPG_OK)
            throw std::runtime_error("our encoder failed");
        return static_cast<size_t>(size);
    };
}

Encoder Libavcodec(const Frame& picture, int quantizer)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    const std::shared_ptr<AVCodecContext> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* done) { avcodec_free_context(&done); });
    const std::shared_ptr<AVPacket> packet(av_packet_alloc(),
                                           [](AVPacket* done) { av_packet_free(&done); });
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV422P;
    context->color_range = AVCOL_RANGE_JPEG;
    context->time_base = {1, 25};
    context->thread_count = 1;
    context->flags |= AV_CODEC_FLAG_QSCALE;
    av_opt_set(context->priv_data, "huffman", "default", 0);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("libavcodec has no encoder");
    return [=] {
        picture->quality = quantizer * FF_QP2LAMBDA;
        if (avcodec_send_frame(context.get(), picture.get()) < 0 ||
            avcodec_receive_packet(context.get(), packet.get()) < 0)
            throw std::runtime_error("libavcodec failed");
        return static_cast<size_t>(packet->size);
    };
}

class TurboEncoder {
public:
    TurboEncoder(const Frame& picture, int quality) : m_picture(picture)
    {
        m_info.err = jpeg_std_error(&m_errors);
        jpeg_create_compress(&m_info);
        m_info.image_width = kWidth;
        m_info.image_height = kHeight;
        m_info.input_components = 3;
        m_info.in_color_space = JCS_YCbCr;
        jpeg_set_defaults(&m_info);
        jpeg_set_quality(&m_info, quality, TRUE);
        m_info.raw_data_in = TRUE;
        m_info.dct_method = JDCT_ISLOW; // the one that has AVX2 code
        m_info.comp_info[0].v_samp_factor = 1;
    }

    TurboEncoder(const TurboEncoder&) = delete;
    ~TurboEncoder() { jpeg_destroy_compress(&m_info); }

    size_t Encode()
    {
        uint8_t* output = m_output.data();
        unsigned long size = m_output.size();
        jpeg_mem_dest(&m_info, &output, &size);
        jpeg_start_compress(&m_info, TRUE);
        for (int top = 0; top < kHeight; top += DCTSIZE) {
            JSAMPROW rows[3][DCTSIZE];
            for (int plane = 0; plane < 3; ++plane) {
                for (int y = 0; y < DCTSIZE; ++y)
                    rows[plane][y] =
                        m_picture->data[plane] + (top + y) * m_picture->linesize[plane];
            }
            JSAMPARRAY planes[] = {rows[0], rows[1], rows[2]};
            jpeg_write_raw_data(&m_info, planes, DCTSIZE);
        }
        jpeg_finish_compress(&m_info);
        return size;
    }

private:
    Frame m_picture;
    jpeg_error_mgr m_errors;
    jpeg_compress_struct m_info;
    std::vector<uint8_t> m_output = std::vector<uint8_t>(4 * kWidth * kHeight);
};

Encoder Turbo(const Frame& picture, int quality)
{
    return
        [encoder = std::make_shared<TurboEncoder>(picture, quality)] { return encoder->Encode(); };
}

// The peer runs at the setting whose output comes nearest to ours in size.
Contest Against(Encoder (*makePeer)(const Frame&, int), int firstSetting, int lastSetting)
{
    const Encoder ours = Ours(CameraFrame(AV_PIX_FMT_YUV420P));
    const Frame picture = CameraFrame(AV_PIX_FMT_YUV422P);
    const double size = ours();
    Encoder nearest;
    double allowed = 0.1;
    for (int setting = firstSetting; setting <= lastSetting; ++setting) {
        const Encoder peer = makePeer(picture, setting);
        if (const double distance = std::abs(peer() / size - 1); distance <= allowed) {
            nearest = peer;
            allowed = distance;
        }
    }
    if (!nearest)
        throw std::runtime_error("no setting brings the peer within 10% of our size");
    return {ours, nearest};
}

} // namespace
} // namespace zelto::bench

int main(int argc, char** argv)
{
    using namespace zelto::bench;
    return Compare(argc, argv,
                   {{"mjpeg-ffmpeg", [] { return Against(Libavcodec, 2, 10); }},
                    {"mjpeg-turbo", [] { return Against(Turbo, 70, 95); }}});
}
