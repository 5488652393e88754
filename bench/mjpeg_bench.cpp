// The Motion-JPEG encoder against libavcodec's and libjpeg-turbo, in 1080p pictures a second on
// one thread. All code 4:2:2 with the standard Huffman tables, and the peers get their samples in
// the planar form that they read fastest. Each peer runs at the setting that brings its quality
// to ours: PSNR over all three planes, measured on what a decoder makes of each one's output.
#include <array>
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

// Codes the picture; the result stays valid until the next call.
using Encoder = std::function<std::span<const uint8_t>()>;

// Our encoder stretches studio-range samples to the full range, on purpose: its output is judged
// against the original stretched in the same way.
constexpr double kLumaStretch = 256.0 / 219;
constexpr double kChromaStretch = 256.0 / 224;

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
        return std::span<const uint8_t>(output, static_cast<size_t>(size));
    };
}

// The PSNR of a coded picture against the 4:2:2 original, over all samples of the three planes.
// `stretches` widens each plane of the original about its middle as the encoder did, and the
// difference of the means is taken out, so that only the coding's loss counts.
double PsnrOf(std::span<const uint8_t> coded, const Frame& original,
              std::array<double, 3> stretches = {1, 1, 1})
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    const std::shared_ptr<AVCodecContext> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* done) { avcodec_free_context(&done); });
    const std::shared_ptr<AVPacket> packet(av_packet_alloc(),
                                           [](AVPacket* done) { av_packet_free(&done); });
    const Frame decoded(av_frame_alloc(), [](AVFrame* done) { av_frame_free(&done); });
    if (avcodec_open2(context.get(), codec, nullptr) < 0 ||
        av_new_packet(packet.get(), static_cast<int>(coded.size())) < 0)
        throw std::runtime_error("libavcodec has no decoder");
    std::ranges::copy(coded, packet->data);
    if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
        avcodec_receive_frame(context.get(), decoded.get()) < 0)
        throw std::runtime_error("a coded picture does not decode");
    double squares = 0, samples = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? kWidth / 2 : kWidth;
        double sum = 0, sumOfSquares = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* was = original->data[plane] + y * original->linesize[plane];
            const uint8_t* is = decoded->data[plane] + y * decoded->linesize[plane];
            for (int x = 0; x < width; ++x) {
                const double error = is[x] - (128 + (was[x] - 128) * stretches[plane]);
                sum += error;
                sumOfSquares += error * error;
            }
        }
        const double count = double(width) * kHeight;
        squares += sumOfSquares - sum * sum / count;
        samples += count;
    }
    return 10 * std::log10(255.0 * 255.0 * samples / squares);
}

// The quantizer tables of a peer, from a step size: the larger, the coarser.
using Quantizers = std::array<std::array<uint16_t, 64>, 2>;

Quantizers Scaled(const Quantizers& base, double step, int least, int most)
{
    Quantizers scaled;
    for (int table = 0; table < 2; ++table) {
        for (int i = 0; i < 64; ++i)
            scaled[table][i] = static_cast<uint16_t>(
                std::clamp<long>(std::lround(base[table][i] * step), least, most));
    }
    return scaled;
}

// The default intra matrix of ISO/IEC 11172-2, in raster order, which libavcodec's encoder uses for
// both kinds of plane. Its quantizer is a whole number; a matrix scaled by a fraction of it, with a
// quantizer of 1, gives the steps in between.
constexpr std::array<uint16_t, 64> kMpegIntraMatrix = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

Encoder Libavcodec(const Frame& picture, double quantizer)
{
    // The encoder divides its matrix by 8 and rounds down.
    const Quantizers matrices = Scaled({kMpegIntraMatrix, kMpegIntraMatrix}, quantizer, 8, 255 * 8);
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
    context->global_quality = FF_QP2LAMBDA;
    for (auto [matrix, table] : {std::pair{&context->intra_matrix, &matrices[0]},
                                 std::pair{&context->chroma_intra_matrix, &matrices[1]}}) {
        *matrix = static_cast<uint16_t*>(av_malloc(sizeof *table));
        std::ranges::copy(*table, *matrix);
    }
    av_opt_set(context->priv_data, "huffman", "default", 0);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw std::runtime_error("libavcodec has no encoder");
    return [=] {
        picture->quality = FF_QP2LAMBDA;
        if (avcodec_send_frame(context.get(), picture.get()) < 0 ||
            avcodec_receive_packet(context.get(), packet.get()) < 0)
            throw std::runtime_error("libavcodec failed");
        return std::span<const uint8_t>(packet->data, static_cast<size_t>(packet->size));
    };
}

class TurboEncoder {
public:
    TurboEncoder(const Frame& picture, double step) : m_picture(picture)
    {
        m_info.err = jpeg_std_error(&m_errors);
        jpeg_create_compress(&m_info);
        m_info.image_width = kWidth;
        m_info.image_height = kHeight;
        m_info.input_components = 3;
        m_info.in_color_space = JCS_YCbCr;
        jpeg_set_defaults(&m_info);
        // Quality 50 gives the tables of ITU-T T.81, Annex K, unscaled.
        jpeg_set_quality(&m_info, 50, TRUE);
        Quantizers base;
        for (int table = 0; table < 2; ++table)
            std::ranges::copy(m_info.quant_tbl_ptrs[table]->quantval, base[table].begin());
        const Quantizers scaled = Scaled(base, step, 1, 255);
        for (int table = 0; table < 2; ++table)
            std::ranges::copy(scaled[table], m_info.quant_tbl_ptrs[table]->quantval);
        m_info.raw_data_in = TRUE;
        m_info.dct_method = JDCT_ISLOW; // the one that has AVX2 code
        m_info.comp_info[0].v_samp_factor = 1;
    }

    TurboEncoder(const TurboEncoder&) = delete;
    ~TurboEncoder() { jpeg_destroy_compress(&m_info); }

    std::span<const uint8_t> Encode()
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
        if (output != m_output.data())
            throw std::runtime_error("libjpeg-turbo needed more room");
        return {output, size};
    }

private:
    Frame m_picture;
    jpeg_error_mgr m_errors;
    jpeg_compress_struct m_info;
    std::vector<uint8_t> m_output = std::vector<uint8_t>(4 * kWidth * kHeight);
};

Encoder Turbo(const Frame& picture, double step)
{
    return [encoder = std::make_shared<TurboEncoder>(picture, step)] { return encoder->Encode(); };
}

struct Peer {
    const char* setting; // what the step is called
    Encoder (*make)(const Frame&, double step);
    double finest, coarsest;
};

constexpr Peer kLibavcodec{"quantizer", Libavcodec, 0.5, 16};
constexpr Peer kTurbo{"table scale", Turbo, 0.05, 2};

// The peer runs at the step whose quality is nearest to ours; the PSNR falls as the step grows.
Contest Against(const Peer& peer)
{
    constexpr double kAllowedDecibels = 0.1;
    const Encoder ours = Ours(CameraFrame(AV_PIX_FMT_YUV420P));
    const Frame picture = CameraFrame(AV_PIX_FMT_YUV422P);
    const double target = PsnrOf(ours(), picture, {kLumaStretch, kChromaStretch, kChromaStretch});
    double finer = peer.finest, coarser = peer.coarsest, step = 0, psnr = 0;
    for (int halving = 0; halving < 30; ++halving) {
        step = std::sqrt(finer * coarser);
        psnr = PsnrOf(peer.make(picture, step)(), picture);
        if (std::abs(psnr - target) <= kAllowedDecibels / 2)
            break;
        (psnr > target ? finer : coarser) = step;
    }
    if (std::abs(psnr - target) > kAllowedDecibels)
        throw std::runtime_error("no setting brings the peer within 0.1 dB of our quality");
    const Encoder matched = peer.make(picture, step);
    const double oursSize = double(ours().size()), peerSize = double(matched().size());
    char note[160];
    std::snprintf(
        note, sizeof note,
        "%s %.3f: %.2f dB, ours %.2f dB (PSNR of all planes, means aligned); %.0f%% of our size",
        peer.setting, step, psnr, target, 100 * peerSize / oursSize);
    return {[=] { ours(); }, [=] { matched(); }, 1, note};
}

} // namespace
} // namespace zelto::bench

int main(int argc, char** argv)
{
    using namespace zelto::bench;
    return Compare(argc, argv,
                   {{"mjpeg-ffmpeg", [] { return Against(kLibavcodec); }},
                    {"mjpeg-turbo", [] { return Against(kTurbo); }}});
}
