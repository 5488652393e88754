/*
 * Turns a codec and a row into the settings that a profile writer stores. Limits go to the
 * constraints object of a codec or mode, starting values to the object named after the codec and
 * the stream's index. A zero in a row means that it says nothing, so the value that a base class
 * wrote stays. Both functions that take a row write its free settings last, so these win over the
 * row's fields for the same key.
 */
#include "profiles/audio_class.h"

#include "core/params.h"

namespace zelto::profiles {
namespace {

/// A layout code, not a count: 5.1 would be 4.
constexpr INT kStereoLayout = 2;
constexpr INT kDefaultMixMode = 501;

constexpr Settings kSoundProcessorDefaults{
    Int("soundproc.remix.enabled", 1),
    Int("soundproc.requantize.enabled", 1),
    Int("soundproc.resample.enabled", 1),
    Int("soundproc.channels", kStereoLayout),
    UI4("soundproc.ampfactor", 100),
    Int("soundproc.highquality", 1),
    Int("soundproc.downmixmode", kDefaultMixMode),
    Int("soundproc.upmixmode", kDefaultMixMode),
};

void WriteLayout(ProfileWriter& out, const AudioConstraints& where, const char* layout,
                 const LayoutLimits& limits)
{
    // The sampling rate decides whether a layout is offered. A layout with a bit rate alone is
    // skipped whole, while one with a sampling rate alone gets its flag and leaves the bit rate
    // keys as they were.
    if (!limits.samplingRate.max)
        return;
    const std::string prefix = MakeName(where.keyPrefix, layout);
    out.Write(where.object, {Int(LayoutFlagKey(where, layout), 1)});
    WriteChoice(out, where.object, MakeName(prefix, "samplingrate"), limits.samplingRate);
    if (limits.bitrate.max)
        WriteChoice(out, where.object, MakeName(prefix, "bitrate"), limits.bitrate);
}

} // namespace

std::string LayoutFlagKey(const AudioConstraints& where, const std::string& layout)
{
    return MakeName(where.keyPrefix, where.singleFlag ? "on" : layout + ".on");
}

void WriteChoice(ProfileWriter& out, const char* object, const std::string& key, Choice choice)
{
    out.Write(object, {UI4(MakeName(key, "min"), choice.min), UI4(MakeName(key, "max"), choice.max),
                       UI4(MakeName(key, "default"), choice.proposed)});
}

void WriteAudioLimits(ProfileWriter& out, const AudioConstraints& where, const AudioRow& row)
{
    if (row.maxChannels)
        out.Write(where.object, {UI4("audio.channels.max", row.maxChannels)});
    out.WriteRange(where.object, "soundproc.bitdepth", row.bitDepth);
    WriteLayout(out, where, "mono", row.mono);
    WriteLayout(out, where, "stereo", row.stereo);
    WriteLayout(out, where, "5_1", row.surround51);
    WriteLayout(out, where, "7_1", row.surround71);
    out.Write(where.object, row.constraints);
}

void WriteAudioPathDefaults(ProfileWriter& out, const AudioCodec& codec, ULONG stream)
{
    const std::string object = MakeIndexedName(codec.object, stream);
    // An encoded stream passes all three tests. A passed-through one gets the property pages and
    // the automatic flag but no sound processor, an uncompressed one the sound processor's
    // settings alone.
    if (codec.path != AudioPath::PassedThrough)
        out.Write(object, kSoundProcessorDefaults);
    if (codec.path != AudioPath::Uncompressed) {
        out.WritePropertyPages(object, {});
        out.Write(object, {Int("auto.automatic", 1)});
    }
    if (codec.path == AudioPath::Encoded)
        out.Write(object, {Text(kTwoPassFileKey, codec.name)});
}

void WriteAudioStream(ProfileWriter& out, const AudioCodec& codec, const AudioRow& row,
                      ULONG stream)
{
    const std::string object = MakeIndexedName(codec.object, stream);
    if (row.bitrate)
        out.Write(object, {UI4("audio.bitrate", row.bitrate)});
    if (row.samplingRate)
        out.Write(object, {UI4("soundproc.samplingrate", row.samplingRate)});
    out.Write(object, row.encoder);
}

} // namespace zelto::profiles
