#include "profiles/aac.h"

#include "core/params.h"

namespace zelto::profiles {
namespace {

constexpr AudioRow kSoundProcessorLimits{
    .bitDepth = {8, 32},
    .constraints =
        {
            UI4("soundproc.ampfactor.max", 300),
            Int("soundproc.upmix.plain.on", 1),
            Int("soundproc.upmix.music.on", 1),
            Int("soundproc.upmix.movie.on", 1),
            Int("soundproc.downmix.singlechannel.on", 1),
            Int("soundproc.downmix.music.on", 1),
            Int("soundproc.downmix.musicmaxx.on", 1),
            Int("soundproc.downmix.movie.on", 1),
            Int("soundproc.downmix.moviemaxx.on", 1),
            Int("soundproc.downmix.headphone.on", 1),
            Int("soundproc.downmix.headphonemaxx.on", 1),
            Int("soundproc.downmix.virtualspeaker.on", 1),
            Int("soundproc.downmix.virtualspeakermaxx.on", 1),
        },
};

constexpr AudioRow kEncoderDefaults{
    .encoder = {kBitDepth(32), kFloatSamples(1), kAacProfile(0), R4(kAudioQualityKey, 0.5f),
                UI4("aac.multipass.averaging.period", 0)},
};

void WithdrawLayout(ProfileWriter& out, const AudioConstraints& mode, const std::string& layout)
{
    const std::string prefix = MakeName(mode.keyPrefix, layout);
    // Saved profiles have this key of 7.1 under a name of its own.
    const char* noiseSubstitution =
        layout == "7_1" ? "pns.samplingrate.default" : "pns.samplingrate";
    out.Write(mode.object,
              {Int(LayoutFlagKey(mode, layout), 0), UI4(MakeName(prefix, noiseSubstitution), 0)});
    WriteChoice(out, mode.object, MakeName(prefix, "bitrate"), {});
    WriteChoice(out, mode.object, MakeName(prefix, "samplingrate"), {});
}

} // namespace

void CAACBase::WriteConstraints(ProfileWriter& out) const
{
    AudioCodecClass::WriteConstraints(out);
    for (const AudioConstraints& mode : {kAacLc, kAacHe, kAacHeV2}) {
        for (const char* layout : {"mono", "stereo", "5_1", "7_1"})
            WithdrawLayout(out, mode, layout);
        WriteAudioLimits(out, mode, kSoundProcessorLimits);
    }
}

void CAACBase::WriteAudioDefaults(ProfileWriter& out, ULONG stream) const
{
    AudioCodecClass::WriteAudioDefaults(out, stream);
    WriteAudioStream(out, kAac, kEncoderDefaults, stream);
}

} // namespace zelto::profiles
