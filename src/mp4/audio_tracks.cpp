// The audio writers whose media samples go into the file one for one.

#include "baseclasses/result.h"
#include "mp4/audio_track.h"
#include "mp4/filelib/bit_reader.h"
#include "mp4/track_kinds.h"

#include <zelto/foreign/media_subtypes.h>

namespace zelto {

// The fixed fields are copied, but `extra` points into the format block of `type` and must not
// outlive it.
std::optional<AudioFormat> AudioFormat::Of(const AM_MEDIA_TYPE& type)
{
    const auto* wave = FormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx);
    if (!wave)
        return std::nullopt;
    const ByteSpan rest = FormatBytes(type).subspan(sizeof *wave);
    // For PCM the size of the extra bytes has no meaning.
    const size_t extraSize = type.subtype == MEDIASUBTYPE_PCM ? 0 : wave->cbSize;
    // The block claims more than it holds: one of 20 bytes has 2 behind the 18 fixed ones, so a
    // cbSize of 5 is refused.
    if (extraSize > rest.size())
        return std::nullopt;
    return AudioFormat{*wave, rest.first(extraSize)};
}

// The rate is passed in and not read from the format, because the core of an SLS stream can run at
// another rate than the format names.
ZM4F_TrackDesc CMuxerAudioTrack::Describe(filelib::CodecDesc codec, uint32_t samplingRate) const
{
    return {.codec = std::move(codec),
            .samplingRate = samplingRate,
            .channels = Format().nChannels,
            .timescale = samplingRate};
}

// Gives each sample the same duration, so Begin must have set m_frameDuration. A first sample
// without a time puts the track's start at 0.
HRESULT CMuxerAudioTrack::Write(const TrackInput& input)
{
    if (SamplesWritten() == 0)
        StartAt(input.start.value_or(0));
    return Enqueue({.data = input.data, .duration = m_frameDuration, .sync = true});
}

namespace {

constexpr uint32_t kAacFrameLength = 1024;
constexpr uint8_t kDefaultAudioProfile = 0x0F;

// The format, if it has a sampling rate and so many extra bytes.
std::optional<AudioFormat> FormatWithExtra(const CMediaType& type, size_t leastSize)
{
    const auto format = AudioFormat::Of(type);
    // The rate becomes the track's timescale, which cannot be zero. The size test lets callers
    // index the first `leastSize` bytes without a check of their own.
    const bool usable = format && format->nSamplesPerSec != 0 && format->extra.size() >= leastSize;
    return usable ? format : std::nullopt;
}

// ConfigOf does all the parsing: CheckMediaType asks only whether it succeeds, and SetMediaType
// and Begin then use its result without a fallback. A type must therefore have passed
// CheckMediaType before it gets there.
class CMuxerAACTrack : public CMuxerAudioTrack {
public:
    using CMuxerAudioTrack::CMuxerAudioTrack;

    static bool CheckMediaType(const CMediaType& type) { return ConfigOf(type).has_value(); }

    HRESULT SetMediaType(const CMediaType& type) override
    {
        // Only an exact S_OK goes on to the decoder configuration; any other result, other success
        // codes included, is returned as it is.
        const HRESULT hr = AdoptMediaType(type);
        return hr == S_OK ? SetDecoderConfig(Format().nSamplesPerSec, ConfigOf(type)->config) : hr;
    }

private:
    static std::optional<filelib::AacDesc> ConfigOf(const CMediaType& type)
    {
        // With this tag the configuration follows a header: four bytes that don't matter, then
        // the profile and the configuration's size as 16-bit numbers.
        constexpr WORD kTagWithHeader = 0x2803;
        constexpr size_t kHeaderSize = 8;

        const auto format = FormatWithExtra(type, 1);
        if (!format)
            return std::nullopt;
        const ByteSpan extra = format->extra;
        // Here the extra bytes are the bare configuration, and the profile is the default.
        if (type.subtype == kSubtypeWaveAac || format->wFormatTag != kTagWithHeader)
            return filelib::AacDesc{kDefaultAudioProfile, extra};
        if (extra.size() < kHeaderSize)
            return std::nullopt;
        // Little-endian. With 10 extra bytes and 02 00 here, the size 2 just fits behind the
        // header. The subtraction below cannot wrap, since at least eight bytes are present.
        const size_t size = extra[6] | extra[7] << 8;
        if (size > extra.size() - kHeaderSize)
            return std::nullopt;
        return filelib::AacDesc{extra[4], extra.subspan(kHeaderSize, size)};
    }

    HRESULT Begin() override
    {
        m_frameDuration = kAacFrameLength;
        return AddTrack(Describe(ConfigOf(m_type).value(), Format().nSamplesPerSec));
    }
};

// An AAC core and its lossless extension, which become two tracks. The extra bytes hold the two
// configurations and each sample the two frames, every one behind its length.
class CMuxerSLSTrack : public CMuxerAudioTrack {
public:
    using CMuxerAudioTrack::CMuxerAudioTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        const auto format = FormatWithExtra(type, 1);
        return format && Split(format->extra, kConfigLengthSize);
    }

    uint32_t TrackIdCount() const override { return 2; }

    // Configs and Format read the adopted type, so AdoptMediaType has to come first. The core's
    // configuration goes to the first track, the extension's to the second, each with its own
    // rate.
    HRESULT SetMediaType(const CMediaType& type) override
    {
        if (const HRESULT hr = AdoptMediaType(type); hr != S_OK)
            return hr;
        const auto [core, extension] = Configs();
        RETURN_IF_FAILED(SetDecoderConfig(ReadCoreRate(), core));
        return SetDecoderConfig(Format().nSamplesPerSec, extension, 1);
    }

    // Refuses a sample that does not split into two frames; WriteToFile relies on this when it
    // splits the queued sample again without a test.
    HRESULT Write(const TrackInput& input) override
    {
        return Split(input.data, kFrameLengthSize) ? CMuxerAudioTrack::Write(input) : E_FAIL;
    }

    // The pair travels through the queue as one sample and is separated only here. The queued
    // duration counts at the extension's rate, so the core gets its own 1024. If the core cannot
    // be written, the extension is not tried.
    bool WriteToFile(const ZM4F_Sample& sample) override
    {
        ZM4F_Sample core = sample, extension = sample;
        std::tie(core.data, extension.data) = *Split(sample.data, kFrameLengthSize);
        core.duration = kAacFrameLength;
        return WriteToTrack(0, core) && WriteToTrack(1, extension);
    }

private:
    using Parts = std::pair<ByteSpan, ByteSpan>;
    static constexpr size_t kConfigLengthSize = 2;
    static constexpr size_t kFrameLengthSize = 4;

    // Both calls work on the same `bytes`: the first takes the core and leaves the second to start
    // at the extension's length. Anything behind the two parts is ignored.
    static std::optional<Parts> Split(ByteSpan bytes, size_t lengthSize)
    {
        const auto core = TakeSized(bytes, lengthSize);
        const auto extension = core ? TakeSized(bytes, lengthSize) : std::nullopt;
        return extension ? std::optional(Parts{*core, *extension}) : std::nullopt;
    }

    Parts Configs() const { return Split(Format().extra, kConfigLengthSize).value(); }

    // Also sets the frame duration, which counts at the extension's rate.
    uint32_t ReadCoreRate()
    {
        // By samplingFrequencyIndex (ISO/IEC 14496-3).
        constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                       22050, 16000, 12000, 11025, 8000,  7350};
        // Example: 11 90 starts with the bits 00010 0011, so the index is 3 and the core runs at
        // 48000 Hz. With 96000 Hz in the format, the frame duration becomes 1024 * 96000 / 48000 =
        // 2048.
        filelib::ZM4F_BitReader config{Configs().first};
        config.Skip(5); // audioObjectType
        const uint32_t index = config.Bits(4);
        const uint32_t rate = Format().nSamplesPerSec;
        // An index past the table, or a configuration that is too short, falls back to the
        // format's rate; the duration then stays 1024.
        const uint32_t coreRate =
            !config.Failed() && index < std::size(kRates) ? kRates[index] : rate;
        m_frameDuration = static_cast<uint32_t>(Rescale(kAacFrameLength, coreRate, rate));
        return coreRate;
    }

    HRESULT Begin() override
    {
        const auto [coreConfig, extensionConfig] = Configs();
        RETURN_IF_FAILED(
            AddTrack(Describe(filelib::AacDesc{kDefaultAudioProfile, coreConfig}, ReadCoreRate())));

        // The core has to be added first: its id exists only now, and the extension's description
        // refers to it. The description points at this local, which therefore has to live until
        // AddTrack returns.
        const uint32_t coreId = TrackId();
        ZM4F_TrackDesc extension = Describe(filelib::AacDesc{kDefaultAudioProfile, extensionConfig},
                                            Format().nSamplesPerSec);
        extension.referenceType = filelib::ReferenceType::DependsOn;
        extension.referencedTracks = {&coreId, 1};
        return AddTrack(extension, 1);
    }
};

// The extra bytes are the content of the 'damr' atom.
class CMuxerAMRTrack : public CMuxerAudioTrack {
public:
    using CMuxerAudioTrack::CMuxerAudioTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return FormatWithExtra(type, kDamrSize).has_value();
    }

private:
    static constexpr size_t kDamrSize = 9;
    static constexpr uint32_t kFramesPerSecond = 50;

    HRESULT Begin() override
    {
        using enum filelib::AmrVariant;
        const AudioFormat format = Format();
        const ByteSpan damr = format.extra;
        // Four bytes of vendor, one of version, two of mode set and one each for the change period
        // and the frames per sample: the nine that CheckMediaType demands. Any subtype but 'sawb'
        // counts as narrow band.
        const filelib::AmrDesc amr{.variant = m_type.subtype == FourccSubtype("sawb") ? WideBand
                                                                                      : NarrowBand,
                                   .vendor = filelib::FourCC(BigEndian(damr.first(4))),
                                   .decoderVersion = damr[4],
                                   .modeSet = {damr[5], damr[6]},
                                   .modeChangePeriod = damr[7],
                                   .framesPerSample = damr[8]};
        // A frame lasts 20 ms: at 8000 Hz that is 160 samples, so ten frames in a media sample
        // last 1600.
        m_frameDuration = format.nSamplesPerSec / kFramesPerSecond * amr.framesPerSample;
        return AddTrack(Describe(amr, format.nSamplesPerSec));
    }
};

class CMuxerPCMTrack : public CMuxerAudioTrack {
public:
    using CMuxerAudioTrack::CMuxerAudioTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        const auto format = FormatWithExtra(type, 0);
        // Write swaps bytes in pairs, which is right only for 16-bit samples.
        return format && format->wBitsPerSample == 16;
    }

    // The track's description cannot be changed.
    HRESULT SetMediaType(const CMediaType& type) override
    {
        // The new type is compared but not adopted, so Format keeps describing the track as it was
        // created.
        const AudioFormat present = Format(), next = AudioFormat::Of(type).value();
        return next.nSamplesPerSec == present.nSamplesPerSec && next.nChannels == present.nChannels
                   ? S_OK
                   : VFW_E_WRONG_STATE;
    }

    HRESULT Write(const TrackInput& input) override
    {
        // Bytes that don't fill a whole frame are dropped: 4410 bytes of stereo make 1102 frames
        // and leave 2 over.
        const size_t frames = input.data.size() / m_frameSize;
        // Until the first sample is written, those that start before zero are passed over, so the
        // track begins with one at zero or later.
        if (frames == 0 || (SamplesWritten() == 0 && input.start.value_or(0) < 0))
            return S_FALSE;
        if (SamplesWritten() == 0)
            StartAt(input.start.value_or(0));
        m_bigEndian.resize(frames * m_frameSize);
        // `i ^ 1` exchanges neighbours, 0 with 1 and 2 with 3, turning little-endian samples into
        // big-endian ones. The size is a multiple of two, so the index stays inside the input.
        for (size_t i = 0; i < m_bigEndian.size(); ++i)
            m_bigEndian[i] = input.data[i ^ 1];
        return Enqueue({.data = m_bigEndian, .duration = static_cast<uint32_t>(frames)});
    }

private:
    HRESULT Begin() override
    {
        const AudioFormat format = Format();
        // A channel count of zero is taken as stereo. Write divides by this size, so it must not
        // be zero.
        m_frameSize = sizeof(int16_t) * (format.nChannels != 0 ? format.nChannels : 2);
        return AddTrack(Describe(filelib::PcmDesc{}, format.nSamplesPerSec));
    }

    size_t m_frameSize = 0;
    ByteVector m_bigEndian;
};

} // namespace

constexpr TrackClass kAacTrack = TrackClass::Of<CMuxerAACTrack>();
constexpr TrackClass kSlsTrack = TrackClass::Of<CMuxerSLSTrack>();
constexpr TrackClass kAmrTrack = TrackClass::Of<CMuxerAMRTrack>();
constexpr TrackClass kPcmTrack = TrackClass::Of<CMuxerPCMTrack>();

} // namespace zelto
