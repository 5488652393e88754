/*
 * Turns one VideoRow into parameter writes: its limits go to the codec's constraints object, its
 * picture and encoder keys to the objects of one stream. FieldWriter passes over fields that the
 * row left empty or zero. The templates in video_class.h can therefore call these functions row
 * after row, base first, and each row replaces only what it states.
 */
#include "profiles/video_class.h"

#include "core/params.h"

namespace zelto::profiles {
namespace {

/// Writes those fields of a row that are given into one object.
class FieldWriter {
public:
    FieldWriter(ProfileWriter& out, std::string object) : m_out(out), m_object(std::move(object)) {}

    void If(bool given, Settings settings) const
    {
        if (given)
            m_out.Write(m_object, settings);
    }
    void Flag(const char* key, std::optional<INT> value) const
    {
        // An optional that holds false writes 0, which is how a row takes back a base's true. The
        // list is built before If looks at the condition, so value_or is needed for an empty
        // optional.
        If(value.has_value(), {Int(key, value.value_or(0))});
    }
    // Zero means left out, so a row can't write 0 over a base's value this way.
    void Quantity(const char* key, ULONG value) const { If(value != 0, {UI4(key, value)}); }
    void Rate(const std::string& suffix, FrameRate rate) const
    {
        // kNtscRate writes a resolution of 30000 and an increment of 1001, about 29.97 frames a
        // second; a plain 15 writes 15 and 1.
        If(rate.frames != 0, {UI4("video.time.resolution" + suffix, rate.frames),
                              UI4("video.time.increment" + suffix, rate.seconds)});
    }

private:
    ProfileWriter& m_out;
    std::string m_object;
};

} // namespace

void WriteVideoLimits(ProfileWriter& out, const VideoCodec& codec, const VideoRow& row)
{
    const VideoLimits& limits = row.limits;
    const std::string object = MakeName(kConstraintsObject, codec.name);
    out.WriteRange(object, "video.size.width", limits.width);
    out.WriteRange(object, "video.size.height", limits.height);
    out.WriteRange(object, "video.bitrate", limits.bitrate);

    const FieldWriter fields(out, object);
    fields.Quantity("video.width.align", limits.alignment.width);
    fields.Quantity("video.height.align", limits.alignment.height);
    fields.Quantity("video.macroblocks.max", limits.maxMacroblocks);
    fields.Flag("video.square_pixel", limits.squarePixelsOnly);
    fields.Flag("video.interlace", limits.interlace);
    fields.Rate(".min", limits.minFrameRate);
    fields.Rate(".max", limits.maxFrameRate);
    fields.Quantity("video.bitrate.peak", limits.peakBitrate);
    fields.If(limits.bitsPerPixel > 0, {R8("video.bits_per_pixel", limits.bitsPerPixel)});
    fields.Flag("subpicture.max", limits.maxSubpictures);
    fields.Flag("chapters.possible", limits.chapters);
    out.Write(object, row.constraints);

    if (limits.rateControlModes)
        WriteRateControlModes(out, limits.rateControlModes);
}

void WriteVideoStream(ProfileWriter& out, const VideoCodec& codec, const VideoRow& row,
                      ULONG stream)
{
    const PictureDefaults& picture = row.picture;
    // Names the stream's own copy of an object, so streams of one profile don't overwrite each
    // other.
    const auto stage = [&](const char* object) {
        return FieldWriter(out, MakeIndexedName(object, stream));
    };

    const FieldWriter resizer = stage(kResizerObject);
    resizer.Quantity("video.size.width", picture.size.width);
    resizer.Quantity("video.size.height", picture.size.height);
    resizer.Quantity("video.par.width", picture.pixelAspect.width);
    resizer.Quantity("video.par.height", picture.pixelAspect.height);
    resizer.If(picture.keepSize, {Int("video.size.use.default", 1)});
    stage(kFrameRateObject).Rate("", picture.frameRate);
    stage(kDeinterlacerObject).If(picture.deinterlace, {Int("video.deinterlace", 1)});
    stage(codec.object).Quantity("video.bitrate", picture.bitrate);
    // Goes to the same object as the bit rate above but after it, so a bit rate among the row's
    // encoder keys would win.
    out.Write(MakeIndexedName(codec.object, stream), row.encoder);
}

void WriteEncoderPages(ProfileWriter& out, const VideoCodec& codec, ULONG stream)
{
    out.WritePropertyPages(MakeIndexedName(codec.object, stream), codec.pages);
}

} // namespace zelto::profiles
