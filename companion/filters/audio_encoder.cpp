// The audio encoder: AAC-LC, MP3 and MP2 through libavcodec, one frame to a sample.

#include "companion/filters/converter.h"
#include "companion/filters/creators.h"
#include "companion/filters/sound.h"
#include "companion/filters/timeline.h"

#include <zelto/foreign/filters.h>
#include <zelto/foreign/media_subtypes.h>

#include <mmreg.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

namespace zelto::companion {
namespace {

// Both are least values for the output allocator: DecideBufferSize raises a smaller request to
// them and leaves a larger one alone.
constexpr LONG kBuffers = 32;
// In bytes, for one coded frame. Layer II at 384 kbit/s and 32 kHz, for example, takes 1152 *
// 384000 / 8 / 32000 = 1728.
constexpr LONG kLargestFrame = 8192;

// Ties the codec a caller asks for to libavcodec's encoder and to the subtype of the output pin.
struct Coding {
    AudioCodec codec;
    AVCodecID id;
    GUID subtype;
};
constexpr Coding kCodings[] = {{AudioCodec::AacLc, AV_CODEC_ID_AAC, kSubtypeWaveAac},
                               {AudioCodec::Mp3, AV_CODEC_ID_MP3, kSubtypeWaveMp3},
                               {AudioCodec::Mp2, AV_CODEC_ID_MP2, kSubtypeWaveMp2}};

// Read whenever an encoder is opened. An Encoding that already runs keeps what it was opened with.
struct Settings {
    Coding coding = kCodings[0];
    DWORD bitRate = 128'000;
    float quality = 0.5;
};

// ISO/IEC 13818-3 allows Layer II only these, and fewer of them at the lower sampling rates.
int NearestLayer2Rate(int wanted, int samplingRate)
{
    const auto full = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    const auto half = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    // Of two rates equally near, the first and so the lower wins: at 48 kHz a wish for 120000 is
    // 8000 from both 112 and 128 and gives 112000. A wish beyond either end gets the end, as
    // 500000 gives 384000.
    return 1000 * std::ranges::min(samplingRate >= 32'000 ? full : half, {},
                                   [&](int rate) { return std::abs(rate * 1000 - wanted); });
}

// Both the announced output type and the actual coding come from here, so that they agree.
// Everything must be set before avcodec_open2, which fixes the parameters.
CodecContext OpenEncoder(const Settings& settings, const SoundFormat& format)
{
    // The cap also keeps the rate within the int that NearestLayer2Rate takes.
    constexpr DWORD kHighestBitRate = 4'000'000;
    CodecContext codec = NewEncoder(settings.coding.id);
    codec->sample_rate = format.rate;
    codec->ch_layout = format.Layout();
    codec->time_base = {1, format.rate};
    codec->bit_rate = std::min(settings.bitRate, kHighestBitRate);
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    if (codec->codec_id == AV_CODEC_ID_AAC) {
        // Puts the AAC configuration in the extradata, from where CodedType carries it into the
        // media type.
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Many players know no layout but the standard ones, whose 5.1 has its pair behind.
        if (format.speakers == AV_CH_LAYOUT_5POINT1)
            codec->ch_layout.u.mask = AV_CH_LAYOUT_5POINT1_BACK;
        // The default quality of 0.5 already gets the slower, more thorough search.
        Check(av_opt_set(codec->priv_data, "aac_coder", settings.quality < 0.5 ? "fast" : "twoloop",
                         0),
              "AAC quality");
    } else if (codec->codec_id == AV_CODEC_ID_MP3) {
        // For this encoder a lower level is slower and better: quality 0 gives 8, 0.5 gives 5 and
        // 1 gives 2.
        codec->compression_level = 8 - static_cast<int>(std::lround(6 * settings.quality));
    } else {
        // Replaces the planar float set above. The resampler and the queue take their format from
        // the codec, so they follow.
        codec->sample_fmt = AV_SAMPLE_FMT_S16;
        codec->bit_rate = NearestLayer2Rate(static_cast<int>(codec->bit_rate), format.rate);
    }
    Check(avcodec_open2(codec.get(), nullptr, nullptr), "opening the audio encoder");
    return codec;
}

CMediaType CodedType(const AVCodecContext& codec, REFGUID subtype)
{
    CMediaType type(MEDIATYPE_Audio, subtype);
    // Coded frames vary in length, which DirectShow expresses as a sample size of zero.
    type.SetSampleSize(0);
    // The format tag is the first field of the subtype. cbSize must match the extradata appended
    // after the structure; the byte rate is the bit rate over eight, 16000 for 128000.
    type.SetFormat(FORMAT_WaveFormatEx,
                   WAVEFORMATEX{.wFormatTag = static_cast<WORD>(subtype.Data1),
                                .nChannels = static_cast<WORD>(codec.ch_layout.nb_channels),
                                .nSamplesPerSec = static_cast<DWORD>(codec.sample_rate),
                                .nAvgBytesPerSec = static_cast<DWORD>(codec.bit_rate / 8),
                                .nBlockAlign = 1,
                                .cbSize = static_cast<WORD>(codec.extradata_size)},
                   {codec.extradata, static_cast<std::size_t>(codec.extradata_size)});
    return type;
}

// One run of the encoder, from the first sample to the end of the stream.
class Encoding {
public:
    Encoding(const Settings& settings, const SoundFormat& format)
        : m_codec{OpenEncoder(settings, format)}, m_resampler{format, format.rate, format.speakers,
                                                              m_codec->sample_fmt, false},
          m_fifo{Allocated(av_audio_fifo_alloc(m_codec->sample_fmt, format.Channels(), 1))},
          m_delayLeft{m_codec->initial_padding}
    {
    }

    // The queue evens out the sizes: input samples may be of any length, while the codec takes
    // frames of its own size. It starts with room for one and grows as it is written to.
    void Add(std::span<const BYTE> sound)
    {
        const Frame frame = m_resampler.Convert(sound);
        Check(av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(frame->data),
                                  frame->nb_samples),
              "queueing sound");
        // The codec puts silence before the sound, and the files cannot say so. It takes the
        // place of as much sound, so that the rest stays in step.
        const int skipped = std::min(m_delayLeft, av_audio_fifo_size(m_fifo.get()));
        // With a padding of 1024, a first sample of 600 is dropped whole and leaves 424 to skip; a
        // second of 600 then queues its last 176.
        Check(av_audio_fifo_drain(m_fifo.get(), skipped), "queueing sound");
        m_delayLeft -= skipped;
    }

    // Lets Next send a last frame that is short and then flush the codec.
    void End() { m_ending = true; }

    // Null when more sound is needed, or all is out.
    Packet Next()
    {
        Packet packet{Allocated(av_packet_alloc())};
        int status = 0;
        while ((status = avcodec_receive_packet(m_codec.get(), packet.get())) == AVERROR(EAGAIN)) {
            // Only the last frame may be short, so until the end is announced a partial one stays
            // queued for the next Add.
            if (!m_ending && av_audio_fifo_size(m_fifo.get()) < m_codec->frame_size)
                return nullptr;
            // After the end, an empty queue yields a null frame, which tells the codec to flush.
            // From then on it gives packets until AVERROR_EOF, so null is sent just once.
            Check(avcodec_send_frame(m_codec.get(), TakeFrame().get()), "coding sound");
        }
        if (status == AVERROR_EOF)
            return nullptr;
        Check(status, "coding sound");
        return packet;
    }

    REFERENCE_TIME TimeOf(std::int64_t frames) const
    {
        // Rescaling the whole count keeps rounding from adding up. At 48 kHz with 1024 to a frame,
        // one frame is 213333 units of 100 ns, but three are 640000, not 639999.
        return av_rescale_q(frames * m_codec->frame_size, m_codec->time_base, kUnit);
    }

private:
    struct FreeFifo {
        void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
    };

    // Moves up to one codec frame out of the queue, or returns null if it is empty.
    Frame TakeFrame()
    {
        const int count = std::min(av_audio_fifo_size(m_fifo.get()), m_codec->frame_size);
        if (count == 0)
            return nullptr;
        Frame frame{Allocated(av_frame_alloc())};
        frame->format = m_codec->sample_fmt;
        frame->ch_layout = m_codec->ch_layout;
        frame->nb_samples = count;
        // Counted in samples per channel, the codec's time base: 0, 1024, 2048 and so on.
        frame->pts = std::exchange(m_taken, m_taken + count);
        Check(av_frame_get_buffer(frame.get(), 0), "coding sound");
        Check(av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count),
              "coding sound");
        return frame;
    }

    // Must stay the first member: the resampler, the queue and the delay are initialized from the
    // opened codec.
    CodecContext m_codec;
    Resampler m_resampler;
    std::unique_ptr<AVAudioFifo, FreeFifo> m_fifo;
    int m_delayLeft;
    std::int64_t m_taken = 0;
    bool m_ending = false;
};

// The setters only fill m_settings. The first sound opens an Encoding with them, each input sample
// is added to it, and whatever packets are ready go downstream at once. Drain brings out the rest,
// and Rewind discards the run.
class AudioEncoder : public Implements<Converter, IAudioEncoder, IAudioEncoderOutput> {
public:
    explicit AudioEncoder(IUnknown* outer) : Implements(outer, CLSID_ForeignAudioEncoder) {}

    STDMETHODIMP SetCodec(AudioCodec codec) override
    {
        return Configure([&] {
            const Coding* coding = std::ranges::find(kCodings, codec, &Coding::codec);
            if (coding == std::end(kCodings))
                Fail("the audio encoder makes AAC-LC, MP3 and MP2, but neither HE-AAC nor AMR",
                     E_NOTIMPL);
            m_settings.coding = *coding;
        });
    }
    STDMETHODIMP SetBitRate(DWORD rate) override
    {
        return Configure([&] { m_settings.bitRate = rate; });
    }
    STDMETHODIMP SetQuality(float quality) override
    {
        // Zero also takes the place of negative values and NaN, for which the comparison is false.
        // The range 0 to 1 keeps the MP3 level between 2 and 8.
        return Configure([&] { m_settings.quality = quality > 0 ? std::min(quality, 1.0f) : 0; });
    }
    STDMETHODIMP SetTransport(int transport) override { return transport == 0 ? S_OK : E_NOTIMPL; }
    // Every mode and pass holds the bit rate, which needs no statistics.
    STDMETHODIMP SetRateMode(AudioRateMode) override { return S_OK; }
    STDMETHODIMP SetPass(AudioPass) override { return S_OK; }
    STDMETHODIMP SetTwoPassFile(LPCWSTR) override { return S_OK; }
    // One frame to a sample is what every muxer here takes.
    STDMETHODIMP SetSampleFormatting(int) override { return S_OK; }
    STDMETHODIMP SetEndOfStreamFormatting(int) override { return S_OK; }
    STDMETHODIMP SetUnitSize(DWORD) override { return S_OK; }

    HRESULT CheckInputType(const CMediaType& type) override
    {
        const auto format = SoundFormat::Of(type);
        // The output type is derived from m_in, so once the output is connected only the very same
        // format may come in again.
        return format && (!OutputPin().IsConnected() || *format == m_in) ? S_OK
                                                                         : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT CheckTransform(const CMediaType&, const CMediaType& output) override
    {
        // The comparison is with a type built anew, so a change of settings or input makes an
        // earlier output type unacceptable.
        return output == OutputType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType& type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type = OutputType();
        return S_OK;
    }

    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override
    {
        // value() throws for a type that SoundFormat cannot read, the kind CheckInputType turns
        // down.
        if (direction == PINDIR_INPUT)
            m_in = SoundFormat::Of(type).value();
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override
    {
        request.cBuffers = std::max(request.cBuffers, kBuffers);
        request.cbBuffer = std::max(request.cbBuffer, kLargestFrame);
        return RequireBuffers(allocator, request);
    }

private:
    CMediaType OutputType() const
    {
        // Opens an encoder just to read its parameters and drops it, as the AAC configuration
        // exists only once the codec is open. Settings that the codec refuses therefore throw
        // here.
        return CodedType(*OpenEncoder(m_settings, m_in), m_settings.coding.subtype);
    }

    HRESULT Process(IMediaSample* sample) override
    {
        const std::span<const BYTE> sound = SampleData(sample);
        // Less than one frame of sound is ignored before it can open the encoder or set the
        // origin.
        if (std::ssize(sound) < m_in.FrameBytes())
            return S_OK;
        if (!m_encoding) {
            m_encoding = std::make_unique<Encoding>(m_settings, m_in);
            const AM_SAMPLE2_PROPERTIES& first = InputPin().SampleProps();
            // Only this first sample's time is used. Later output times are counted from it in
            // coded frames, so gaps between input samples do not show in them.
            m_origin = first.dwSampleFlags & AM_SAMPLE_TIMEVALID ? first.tStart : 0;
        }
        m_encoding->Add(sound);
        return DeliverFrames();
    }

    HRESULT Drain() override
    {
        // No sound came, so there is nothing to flush.
        if (!m_encoding)
            return S_OK;
        m_encoding->End();
        return DeliverFrames();
    }

    void Rewind() override
    {
        // Sound still queued is lost with the encoder. The next sample opens another and sets a
        // new origin, to which the count from zero belongs.
        m_encoding.reset();
        m_frames = 0;
    }

    HRESULT DeliverFrames()
    {
        while (const Packet packet = m_encoding->Next()) {
            ComPtr<IMediaSample> output;
            RETURN_IF_FAILED(OutputPin().GetDeliveryBuffer(output));
            ThrowHError(
                SetSampleData(output, {packet->data, static_cast<std::size_t>(packet->size)}));
            // Each end is computed just as the next frame's start, so samples meet without gap or
            // overlap.
            RETURN_IF_FAILED(Stamp(output, m_origin + m_encoding->TimeOf(m_frames),
                                   m_origin + m_encoding->TimeOf(m_frames + 1)));
            // Counted before delivery, so a frame that is turned down still takes up its time.
            ++m_frames;
            // S_FALSE stops the loop as well: with it the receiver says that it wants no more.
            if (const HRESULT hr = OutputPin().Deliver(output); hr != S_OK)
                return hr;
        }
        return S_OK;
    }

    Settings m_settings;
    SoundFormat m_in{};
    // Null until the first sound, and again after Rewind.
    std::unique_ptr<Encoding> m_encoding;
    REFERENCE_TIME m_origin = 0;
    // Coded frames stamped since m_origin.
    std::int64_t m_frames = 0;
};

} // namespace

HRESULT CreateAudioEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<AudioEncoder>(outer, object);
}

} // namespace zelto::companion
