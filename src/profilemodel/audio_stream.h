// The values of one audio stream of a profile, all in its encoder's group, and their checks.
#pragma once

#include "profilemodel/audio_limits.h"
#include "profilemodel/profile_stream.h"

namespace zelto {

inline constexpr char kAudioBitrateKey[] = "audio.bitrate";
inline constexpr char kSamplingRateKey[] = "soundproc.samplingrate";
inline constexpr char kChannelLayoutKey[] = "soundproc.channels";

class AudioStream : public ProfileStream {
public:
    AudioStream(IZDParamSet* set, ULONG index) : ProfileStream(set, ZDStreamAudio, index) {}

    ULONG GetBitrate() const;
    ULONG GetChannels() const;
    ULONG GetSamplingRate() const;

    /// The Fit functions check a value against the limits of the stream's stored mode and layout.
    /// Clamping also moves a rate to one of the codec's steps.
    HRESULT FitChannels(ULONG& layout, OutOfRange outOfRange) const;
    HRESULT FitSamplingRate(ULONG& rate, OutOfRange outOfRange) const;
    HRESULT FitBitrate(ULONG& bitrate, OutOfRange outOfRange) const;
    bool OffersMode(const std::string& mode) const;

    /// These store a value that passes its check.
    HRESULT SetMode(const std::string& mode) const;
    HRESULT SetChannels(ULONG layout) const;
    HRESULT SetSamplingRate(ULONG rate) const;
    HRESULT SetBitrate(ULONG bitrate) const;

private:
    HRESULT Fit(AudioChoice AudioLimits::*quantity, ULONG& value, OutOfRange outOfRange) const;
    std::string Encoder() const { return Group(kAudioEncoderRole); }
};

} // namespace zelto
