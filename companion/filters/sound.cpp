/*
 * Translates between the platform's wave formats and SoundFormat, and wraps a libswresample
 * context that converts such sound. SoundFormat::Of refuses what the resampler could not read, and
 * Type writes a format back as a media type. A Resampler is set up for one pair of formats;
 * Convert then takes the sound block by block, and an empty block at the end fetches what the
 * filter still holds. The channel count is derived from the speaker mask throughout, so the mask
 * has to match the interleaving.
 */
#include "companion/filters/sound.h"

#include <mmreg.h>

#include <bit>

extern "C" {
#include <libavutil/opt.h>
}

namespace zelto::companion {
namespace {

constexpr int kMostChannels = 8;
constexpr DWORD kHighestRate = 768'000;

// 24 bits are widened to 32 first.
AVSampleFormat SampleFormatOf(int bits, bool floating)
{
    if (floating)
        return bits == 32 ? AV_SAMPLE_FMT_FLT : bits == 64 ? AV_SAMPLE_FMT_DBL : AV_SAMPLE_FMT_NONE;
    switch (bits) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    // FFmpeg has no packed 24-bit sample format, so both depths are read as 32 bits.
    case 24:
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

} // namespace

std::optional<SoundFormat> SoundFormat::Of(const AM_MEDIA_TYPE& type)
{
    const auto* wave = FormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx);
    // These limits also keep the later arithmetic in range: the rate fits an int, and so does the
    // rate times the bytes of a frame.
    if (type.majortype != MEDIATYPE_Audio || !wave || wave->nChannels == 0 ||
        wave->nChannels > kMostChannels || wave->nSamplesPerSec == 0 ||
        wave->nSamplesPerSec > kHighestRate)
        return {};
    AVChannelLayout usual;
    // A plain WAVEFORMATEX names no speakers, so the usual ones for the channel count stand in:
    // two channels give mask 3, front left and right.
    av_channel_layout_default(&usual, wave->nChannels);
    SoundFormat format{static_cast<int>(wave->nSamplesPerSec), usual.u.mask, wave->wBitsPerSample};

    // A plain tag and an extensible SubFormat are brought to the same kind of GUID, so one
    // comparison below serves both.
    GUID coding = FourccSubtype(wave->wFormatTag);
    const auto* extended = FormatAs<WAVEFORMATEXTENSIBLE>(type, FORMAT_WaveFormatEx);
    if (extended && wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        coding = extended->SubFormat;
        // A mask counts if it names one speaker for each channel. Mask 3 on six channels is
        // ignored, as Channels() would then return 2 and split the frames wrongly.
        if (const DWORD mask = extended->dwChannelMask; std::popcount(mask) == wave->nChannels)
            format.speakers = mask;
    }
    format.floating = coding == MEDIASUBTYPE_IEEE_FLOAT;
    if ((coding != MEDIASUBTYPE_PCM && !format.floating) ||
        SampleFormatOf(format.bits, format.floating) == AV_SAMPLE_FMT_NONE)
        return {};
    return format;
}

CMediaType SoundFormat::Type() const
{
    CMediaType type(MEDIATYPE_Audio, floating ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM);
    type.SetSampleSize(FrameBytes());
    WAVEFORMATEXTENSIBLE wave{.Format = {.wFormatTag = static_cast<WORD>(type.subtype.Data1),
                                         .nChannels = static_cast<WORD>(Channels()),
                                         .nSamplesPerSec = static_cast<DWORD>(rate),
                                         .nAvgBytesPerSec = static_cast<DWORD>(rate * FrameBytes()),
                                         .nBlockAlign = static_cast<WORD>(FrameBytes()),
                                         .wBitsPerSample = static_cast<WORD>(bits)},
                              .Samples = {static_cast<WORD>(bits)},
                              .dwChannelMask = static_cast<DWORD>(speakers),
                              .SubFormat = type.subtype};
    // Plain mono and stereo are fully described by WAVEFORMATEX, which more receivers understand.
    // Other masks would be lost in it and need the extensible form.
    if (speakers == AV_CH_LAYOUT_MONO || speakers == AV_CH_LAYOUT_STEREO) {
        type.SetFormat(FORMAT_WaveFormatEx, wave.Format);
        return type;
    }
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // Counts the bytes that follow the WAVEFORMATEX part: 40 - 18 = 22.
    wave.Format.cbSize = sizeof wave - sizeof wave.Format;
    type.SetFormat(FORMAT_WaveFormatEx, wave);
    return type;
}

int SoundFormat::Channels() const
{
    return std::popcount(speakers);
}

// A mask of 0 names no speakers, which FFmpeg reports as an error.
AVChannelLayout SoundFormat::Layout() const
{
    AVChannelLayout layout{};
    Check(av_channel_layout_from_mask(&layout, speakers), "choosing the speakers");
    return layout;
}

Resampler::Resampler(const SoundFormat& from, int rate, std::uint64_t speakers,
                     AVSampleFormat format, bool highQuality)
    : m_from{from}, m_format{format}, m_layout{SoundFormat{.speakers = speakers}.Layout()}
{
    AVChannelLayout layout = from.Layout();
    SwrContext* context = nullptr;
    Check(swr_alloc_set_opts2(&context, &m_layout, format, rate, &layout,
                              SampleFormatOf(from.bits, from.floating), from.rate, 0, nullptr),
          "resampling");
    // Owned from here on, so that a failure in a later step still frees it. The options must be
    // set before swr_init, which builds the mixing matrix and the filter from them.
    m_context.reset(context);
    // Without it a mix into floating point may pass full scale.
    Check(av_opt_set_double(context, "rematrix_maxval", 1, 0), "mixing");
    // A longer filter cuts off more sharply but costs more time and holds back more sound.
    Check(av_opt_set_int(context, "filter_size", highQuality ? 64 : 32, 0), "resampling");
    Check(swr_init(context), "resampling");
}

Frame Resampler::Convert(std::span<const BYTE> sound)
{
    // Counts whole frames; the bytes of a partial one at the end are not converted.
    const int count = static_cast<int>(sound.size() / m_from.FrameBytes());
    const std::uint8_t* data = sound.data();
    // Each sample moves into the top three bytes of a 32-bit word, which keeps its level relative
    // to full scale: bytes 56 34 12 become 0x12345600. The top byte is widened to unsigned first,
    // so that the shift does not run into a sign bit.
    if (m_from.bits == 24) {
        m_widened.clear();
        for (std::size_t i = 0; i + 2 < sound.size(); i += 3)
            m_widened.push_back(sound[i] << 8 | sound[i + 1] << 16 |
                                std::uint32_t{sound[i + 2]} << 24);
        data = reinterpret_cast<const std::uint8_t*>(m_widened.data());
    }
    Frame frame{Allocated(av_frame_alloc())};
    frame->format = m_format;
    frame->ch_layout = m_layout;
    // An upper bound on what may come out. The extra 1 is needed because av_frame_get_buffer
    // refuses a frame of no samples.
    frame->nb_samples = 1 + Check(swr_get_out_samples(m_context.get(), count), "resampling");
    Check(av_frame_get_buffer(frame.get(), 0), "resampling");
    // A null input tells swr_convert to flush its filter. The count then shrinks to what was
    // really written, which may be 0.
    frame->nb_samples = Check(swr_convert(m_context.get(), frame->data, frame->nb_samples,
                                          sound.empty() ? nullptr : &data, count),
                              "resampling");
    return frame;
}

} // namespace zelto::companion
