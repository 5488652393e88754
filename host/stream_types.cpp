/*
 * Turns FFmpeg's description of a stream into a DirectShow media type, paired with the filter
 * strings that bring decoded data into that form. Video ends as YV12 under a VIDEOINFOHEADER2;
 * sound either keeps its AC-3 or DTS coding, with no filters, or becomes float or 16-bit samples.
 * Type and filters are built from the same local values, so a change to size, rate or channels has
 * to reach both. No state is kept between calls.
 */
#include "host/stream_types.h"

#include <dvdmedia.h>
#include <mmreg.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace zelto::host {
namespace {

// Also keeps the size arithmetic in PlanVideo within an int: 16384 * 16384 * 3 is 805306368.
constexpr int kLargestSide = 16'384;
constexpr int kMostChannels = 8;
constexpr WORD kAc3Tag = 0x2000;
constexpr WORD kDtsTag = 0x2001;

// Clockwise, from 0 to 3: what a camera that was held on its side asks of a player.
int QuarterTurnsOf(const AVStream& stream)
{
    // FFmpeg gives the angle counterclockwise, hence the minus sign. An angle of -90 becomes 90
    // and gives 1; an angle of 90 becomes -90, and -1 + 4 gives 3. A matrix that cannot be
    // inverted yields NaN, which counts as upright.
    const auto* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    const double degrees =
        matrix ? -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)) : 0;
    return std::isnan(degrees) ? 0 : (std::lround(degrees / 90) + 4) % 4;
}

DWORD InterlaceFlagsOf(AVFieldOrder order)
{
    if (order == AV_FIELD_UNKNOWN || order == AV_FIELD_PROGRESSIVE)
        return 0;
    const bool topFirst = order == AV_FIELD_TT || order == AV_FIELD_TB;
    return AMINTERLACE_IsInterlaced | AMINTERLACE_FieldPatBothRegular |
           AMINTERLACE_DisplayModeBobOrWeave | (topFirst ? AMINTERLACE_Field1First : 0);
}

// Members not named here are zero, so each caller fills in the block size and byte rate itself.
WAVEFORMATEX WaveFormat(WORD tag, int channels, int rate)
{
    return {.wFormatTag = tag,
            .nChannels = static_cast<WORD>(channels),
            .nSamplesPerSec = static_cast<DWORD>(rate)};
}

StreamPlan PlanUndecoded(const AVStream& stream, REFGUID subtype, WORD tag)
{
    const AVCodecParameters& format = *stream.codecpar;
    WAVEFORMATEX wave = WaveFormat(tag, format.ch_layout.nb_channels, format.sample_rate);
    wave.nAvgBytesPerSec = static_cast<DWORD>(format.bit_rate / 8);
    // Coded sound has no fixed frame of samples, so the block is one byte, and the sample size of
    // 0 below declares samples of varying size.
    wave.nBlockAlign = 1;
    CMediaType type(MEDIATYPE_Audio, subtype);
    type.SetSampleSize(0);
    type.SetFormat(FORMAT_WaveFormatEx, wave);
    return {stream.index, type};
}

StreamPlan PlanSamples(const AVStream& stream, REFGUID subtype, WORD bits, const char* formatName)
{
    const AVCodecParameters& format = *stream.codecpar;
    AVChannelLayout layout = format.ch_layout;
    // The channel mask written below needs a native layout whose speakers Windows also knows;
    // FFmpeg's bits agree with Windows' up to the top back right speaker. Other layouts give way
    // to the default one for their channel count, at most eight.
    if (layout.order != AV_CHANNEL_ORDER_NATIVE || layout.nb_channels > kMostChannels ||
        layout.u.mask > AV_CH_TOP_BACK_RIGHT * 2)
        av_channel_layout_default(&layout, std::min(layout.nb_channels, kMostChannels));

    WAVEFORMATEXTENSIBLE wave{
        .Format = WaveFormat(WAVE_FORMAT_EXTENSIBLE, layout.nb_channels, format.sample_rate),
        .Samples = {bits},
        .dwChannelMask = static_cast<DWORD>(layout.u.mask),
        .SubFormat = subtype};
    wave.Format.wBitsPerSample = bits;
    // Stereo at 16 bits and 48000 Hz gives blocks of 4 bytes and 192000 bytes per second.
    wave.Format.nBlockAlign = static_cast<WORD>(layout.nb_channels * bits / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
    wave.Format.cbSize = sizeof wave - sizeof wave.Format;
    CMediaType type(MEDIATYPE_Audio, subtype);
    type.SetSampleSize(wave.Format.nBlockAlign);
    type.SetFormat(FORMAT_WaveFormatEx, wave);
    // The filters name the same rate and layout as the type, so that samples match it even if the
    // decoder delivers something else.
    return {stream.index,
            type,
            {"aresample", std::string("aformat=sample_fmts=") + formatName +
                              ":sample_rates=" + std::to_string(format.sample_rate) +
                              ":channel_layouts=" + NameOf(layout)}};
}

} // namespace

StreamPlan PlanVideo(const Reader& reader, AVStream& stream)
{
    const AVCodecParameters& format = *stream.codecpar;
    int width = format.width, height = format.height;
    if (std::min(width, height) < 1 || std::max(width, height) > kLargestSide)
        throw Failure("the input's video is " + std::to_string(width) + 'x' +
                          std::to_string(height) + ", and a side of it can have from 1 to " +
                          std::to_string(kLargestSide) + " pixels",
                      VFW_E_INVALID_FILE_FORMAT);
    // An unknown pixel shape comes back with a numerator of 0 and is taken as square. For 720x576
    // with pixels of 16:15, the picture's shape is 4:3.
    AVRational pixel = av_guess_sample_aspect_ratio(nullptr, &stream, nullptr);
    AVRational shape = av_mul_q({width, height}, pixel.num > 0 ? pixel : AVRational{1, 1});
    DWORD interlace = InterlaceFlagsOf(format.field_order);

    const int turns = QuarterTurnsOf(stream);
    // Indexed by clockwise quarter turns, so the order of the entries matters.
    const std::vector<std::string> turnings[] = {
        {}, {"transpose=clock"}, {"hflip", "vflip"}, {"transpose=cclock"}};
    std::vector<std::string> conversion = turnings[turns];
    // A quarter turn exchanges the sides and inverts the shape, and the rows of a field become
    // columns, so the result can no longer be declared interlaced. This must precede the scale
    // filter and the header, which use the turned size.
    if (turns % 2 != 0) {
        std::swap(width, height);
        shape = av_inv_q(shape);
        interlace = 0;
    }
    // Chroma takes pairs of pixels; a side of one is doubled, which keeps its shape.
    width = std::max(width & ~1, 2);
    // 1081 becomes 1080; 1 would become 0 without the lower bound.
    height = std::max(height & ~1, 2);
    // Pictures that need no scaling go through untouched.
    conversion.push_back("scale=" + std::to_string(width) + ':' + std::to_string(height) +
                         (interlace ? ":interl=1" : "") +
                         (format.color_range == AVCOL_RANGE_JPEG ? ":out_range=tv" : ""));
    conversion.push_back("format=yuv420p");

    // A full plane of brightness and two of chroma at a quarter of its size: 3110400 bytes for
    // 1920x1080. Even sides make the division exact.
    const DWORD bytes = width * height * 3 / 2;
    const VIDEOINFOHEADER2 header{
        .rcSource = {0, 0, width, height},
        .rcTarget = {0, 0, width, height},
        .AvgTimePerFrame = av_rescale_q(1, av_inv_q(reader.FrameRateOf(&stream)), kTimeUnit),
        .dwInterlaceFlags = interlace,
        .dwPictAspectRatioX = static_cast<DWORD>(shape.num),
        .dwPictAspectRatioY = static_cast<DWORD>(shape.den),
        .bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                      .biWidth = width,
                      .biHeight = height,
                      .biPlanes = 1,
                      .biBitCount = 12,
                      .biCompression = MEDIASUBTYPE_YV12.Data1,
                      .biSizeImage = bytes}};
    CMediaType type(MEDIATYPE_Video, MEDIASUBTYPE_YV12);
    type.SetSampleSize(bytes);
    type.SetFormat(FORMAT_VideoInfo2, header);
    return {stream.index, type, conversion};
}

// The order of the checks sets the preference, not the order of the subtypes: undecoded first,
// then float, then 16-bit. The result is empty if none is wanted, but sound without channels or a
// rate throws before that is looked at.
std::optional<StreamPlan> PlanAudio(const AVStream& stream, std::span<const GUID> subtypes)
{
    const AVCodecParameters& format = *stream.codecpar;
    if (format.ch_layout.nb_channels <= 0 || format.sample_rate <= 0)
        throw Failure("the input's audio has no usable format", VFW_E_INVALID_FILE_FORMAT);
    const auto wanted = [&](REFGUID subtype) { return std::ranges::count(subtypes, subtype) > 0; };
    if (format.codec_id == AV_CODEC_ID_AC3 && wanted(MEDIASUBTYPE_DOLBY_AC3))
        return PlanUndecoded(stream, MEDIASUBTYPE_DOLBY_AC3, kAc3Tag);
    if (format.codec_id == AV_CODEC_ID_DTS && wanted(MEDIASUBTYPE_DTS))
        return PlanUndecoded(stream, MEDIASUBTYPE_DTS, kDtsTag);
    if (wanted(MEDIASUBTYPE_IEEE_FLOAT))
        return PlanSamples(stream, MEDIASUBTYPE_IEEE_FLOAT, 32, "flt");
    if (wanted(MEDIASUBTYPE_PCM))
        return PlanSamples(stream, MEDIASUBTYPE_PCM, 16, "s16");
    return {};
}

} // namespace zelto::host
