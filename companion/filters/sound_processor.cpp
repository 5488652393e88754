// The sound processor: rate, layout, gain and sample format. Its output has no gaps and starts at
// time 0, so that a muxer that counts samples keeps it in step with the pictures.

#include "companion/filters/converter.h"
#include "companion/filters/creators.h"
#include "companion/filters/sound.h"
#include "companion/filters/timeline.h"

#include <zelto/foreign/filters.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace zelto::companion {
namespace {

// The largest number of frames in one output sample, and also the size of a block of silence.
constexpr int kChunkFrames = 4096;
constexpr LONG kBuffers = 8;
// Containers round their times; less than this is no gap.
constexpr REFERENCE_TIME kTolerance = kUnitsPerSecond / 50;

// Applies the gain and writes the samples with the low byte first. The caller provides room for
// all of them at the format's depth.
void Quantize(std::span<const float> samples, float gain, const SoundFormat& format, BYTE* out)
{
    const int bytes = format.bits / 8;
    const double fullScale = std::ldexp(1.0, format.bits - 1);
    // 8-bit PCM is unsigned and has its middle at 128; the deeper formats are signed.
    const std::int64_t zero = format.bits == 8 ? 128 : 0;
    for (const float sample : samples) {
        // NaN and infinity become silence, since rounding them to an integer has no defined
        // result.
        const float value = std::isfinite(sample) ? sample * gain : 0;
        // A float is passed on as its bit pattern. For integers the top is one step short of full
        // scale: at 16 bits 0.5 gives 16384, while 1.0 would give 32768 and is clamped to 32767.
        // At 8 bits -1.0 gives 0 and 1.0 gives 255.
        const std::int64_t coded =
            format.floating
                ? std::bit_cast<std::int32_t>(value)
                : std::llrint(std::clamp(value * fullScale, -fullScale, fullScale - 1)) + zero;
        for (int i = 0; i < bytes; ++i)
            *out++ = static_cast<BYTE>(coded >> 8 * i);
    }
}

// Process puts a sample on the timeline, fills a gap before it with silence or cuts off an
// overlap, and passes the rest to Feed. Feed resamples to float, and Deliver quantizes that into
// output samples. Two counters tie this together: frames fed show where the next input is due,
// frames delivered give the output its times.
class SoundProcessor : public Implements<Converter, ISoundProcessor, ISoundResampler, ISoundMixer> {
public:
    explicit SoundProcessor(IUnknown* outer) : Implements(outer, CLSID_ForeignSoundProcessor) {}

    STDMETHODIMP SetGain(float gain) override
    {
        return Configure([&] { m_gain = gain; });
    }
    STDMETHODIMP SetSamplingRate(DWORD rate) override
    {
        return Configure([&] { m_wanted.rate = static_cast<int>(rate); });
    }
    STDMETHODIMP SetSampleFormat(SoundSampleFormat format) override
    {
        using enum SoundSampleFormat;
        return Configure([&] {
            m_wanted.bits = format == UInt8 ? 8 : format == Int16 ? 16 : format == Int24 ? 24 : 32;
            m_wanted.floating = format == Float32;
        });
    }
    // Takes effect with the next resampler that Feed makes; one that exists keeps its filter.
    STDMETHODIMP SetResamplingQuality(int quality) override
    {
        return Configure([&] { m_highQuality = quality > 0; });
    }
    STDMETHODIMP SetChannelMask(int, DWORD speakers) override
    {
        return Configure([&] { m_wanted.speakers = speakers; });
    }
    STDMETHODIMP SetUpmixMode(int, int) override { return S_OK; }
    STDMETHODIMP SetDownmixMode(int, int) override { return S_OK; }

    HRESULT CheckInputType(const CMediaType& type) override
    {
        return SoundFormat::Of(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // While stopped, the output must be exactly what the settings make of the input. Later any
    // readable output passes, because an input that changes in mid-stream, say from 44100 to
    // 48000, is still converted to the output agreed before.
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override
    {
        const auto in = SoundFormat::Of(input), out = SoundFormat::Of(output);
        return in && out && (!IsStopped() || *out == OutputFormat(*in)) ? S_OK
                                                                        : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType& type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type = OutputFormat(m_in).Type();
        return S_OK;
    }

    // A type that cannot be read throws from value() and leaves the old format in place.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override
    {
        (direction == PINDIR_INPUT ? m_in : m_out) = SoundFormat::Of(type).value();
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override
    {
        request.cBuffers = std::max(request.cBuffers, kBuffers);
        // Room for one full chunk, the most that Deliver writes into a sample: 4096 frames of
        // 16-bit stereo take 16384 bytes.
        request.cbBuffer = std::max<LONG>(request.cbBuffer, kChunkFrames * m_out.FrameBytes());
        return RequireBuffers(allocator, request);
    }

private:
    SoundFormat OutputFormat(SoundFormat format) const
    {
        if (m_wanted.rate != 0)
            format.rate = m_wanted.rate;
        if (m_wanted.speakers != 0)
            format.speakers = m_wanted.speakers;
        // Depth and floating go together: without a wanted depth, both come from the input.
        if (m_wanted.bits != 0)
            format.floating = m_wanted.floating;
        // 64-bit floating input goes out as 32 bits, the float that Quantize writes.
        format.bits = m_wanted.bits != 0 ? m_wanted.bits : std::min(format.bits, 32);
        return format;
    }

    HRESULT Process(IMediaSample* sample) override
    {
        // A repeated type that changes nothing leaves the resampler running, so there is no seam
        // in the sound.
        if (const auto type = SampleType(sample); type && SoundFormat::Of(*type) != m_in) {
            // The old resampler has to give up its remaining sound before m_in changes; Feed then
            // makes a new one for the new format.
            if (const HRESULT hr = Drain(); hr != S_OK)
                return hr;
            const int oldRate = m_in.rate;
            ThrowHError(SetMediaType(PINDIR_INPUT, *type));
            // The count is in frames of the input's rate, so it must follow that rate: 88200
            // frames at 44100 become 96000 at 48000, both two seconds.
            m_framesIn = av_rescale(m_framesIn, m_in.rate, oldRate);
        }
        const std::span<const BYTE> sound = SampleData(sample);
        const AVRational period{1, m_in.rate};
        const std::int64_t frames = std::ssize(sound) / m_in.FrameBytes();
        const REFERENCE_TIME start =
            m_timeline.Place(InputPin().SampleProps(), av_rescale_q(frames, period, kUnit));

        // Positive where sound is missing, negative where it overlaps. With 48000 frames fed at 48
        // kHz, a sample at 1.5 seconds gives 72000 - 48000 = 24000 frames of silence.
        std::int64_t gap = av_rescale_q(start, kUnit, period) - m_framesIn;
        // The first sample gets no tolerance, so that even a short delay at the start is filled.
        // Later, small differences are measured against the whole count and not forgotten: a slow
        // drift is corrected once it adds up to 20 ms.
        if (m_framesIn > 0 && std::abs(gap) < av_rescale_q(kTolerance, kUnit, period))
            gap = 0;
        if (const HRESULT hr = FeedSilence(gap); hr != S_OK)
            return hr;
        // The overlap comes off the head of the sample: a gap of -1000 leaves the last 24 of 1024
        // frames. If the whole sample is late, nothing is left and Feed returns at once.
        const std::int64_t overlap = std::clamp<std::int64_t>(-gap, 0, frames);
        return Feed(
            sound.subspan(overlap * m_in.FrameBytes(), (frames - overlap) * m_in.FrameBytes()));
    }

    HRESULT Drain() override
    {
        // Moving the resampler out leaves the member null, so a second Drain does nothing and the
        // next Feed starts afresh.
        const auto resampler = std::move(m_resampler);
        return resampler ? Deliver(*resampler->Convert({})) : S_OK;
    }

    // Forgets the position in the stream but keeps the settings and formats; the next output
    // starts at time 0 again.
    void Rewind() override
    {
        m_resampler.reset();
        m_timeline = {};
        m_framesIn = m_framesOut = 0;
    }

    // Goes in chunks because a gap may last an hour, which at 48 kHz in 16-bit stereo would be 691
    // MB in one block. A count of zero or less feeds nothing.
    HRESULT FeedSilence(std::int64_t frames)
    {
        HRESULT hr = S_OK;
        for (; frames > 0 && hr == S_OK; frames -= kChunkFrames) {
            const std::size_t bytes =
                std::min<std::int64_t>(frames, kChunkFrames) * m_in.FrameBytes();
            hr = Feed(std::vector<BYTE>(bytes, m_in.bits == 8 ? 128 : 0));
        }
        return hr;
    }

    HRESULT Feed(std::span<const BYTE> sound)
    {
        // Must not reach Convert, where an empty block means the end of the stream.
        if (sound.empty())
            return S_OK;
        // Made with the first sound, when both formats are known. It gives float whatever the
        // output's depth, so that the gain is applied before anything is clipped.
        if (!m_resampler)
            m_resampler = std::make_unique<Resampler>(m_in, m_out.rate, m_out.speakers,
                                                      AV_SAMPLE_FMT_FLT, m_highQuality);
        m_framesIn += std::ssize(sound) / m_in.FrameBytes();
        return Deliver(*m_resampler->Convert(sound));
    }

    HRESULT Deliver(const AVFrame& frame)
    {
        const std::size_t channels = m_out.Channels();
        const AVRational period{1, m_out.rate};
        HRESULT hr = S_OK;
        // Cuts the frame into pieces that fit an output buffer and stops at the first result other
        // than S_OK. A frame without samples sends nothing.
        for (int done = 0; done < frame.nb_samples && hr == S_OK; done += kChunkFrames) {
            const int count = std::min(frame.nb_samples - done, kChunkFrames);
            ComPtr<IMediaSample> output;
            RETURN_IF_FAILED(OutputPin().GetDeliveryBuffer(output));
            ThrowHError(output->SetActualDataLength(count * m_out.FrameBytes()));
            Quantize(
                {reinterpret_cast<const float*>(frame.data[0]) + done * channels, count * channels},
                m_gain, m_out, SampleBuffer(output).data());
            // Both times are computed from the running total, so rounding does not add up and each
            // sample starts exactly where the one before it ended.
            RETURN_IF_FAILED(Stamp(output, av_rescale_q(m_framesOut, period, kUnit),
                                   av_rescale_q(m_framesOut + count, period, kUnit)));
            m_framesOut += count;
            hr = OutputPin().Deliver(output);
        }
        return hr;
    }

    SoundFormat m_wanted{}; // Zero where the input decides.
    float m_gain = 1;
    bool m_highQuality = false;

    SoundFormat m_in{};
    SoundFormat m_out{};
    std::unique_ptr<Resampler> m_resampler;
    Timeline m_timeline;
    // Frames given to the resampler, at the input's rate and with the silence included.
    std::int64_t m_framesIn = 0;
    std::int64_t m_framesOut = 0;
};

} // namespace

HRESULT CreateSoundProcessor(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<SoundProcessor>(outer, object);
}

} // namespace zelto::companion
