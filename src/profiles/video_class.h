// The shape of the video constraint classes: each is a base class and a row that says what differs
// from it. Whatever a row leaves out stays as the base wrote it.
#pragma once

#include "profiles/filter_chains.h"
#include "profiles/hard_coded_base.h"

#include <optional>

namespace zelto::profiles {

struct VideoCodec {
    const char* name;
    /// The encoder's settings object, without the stream's index.
    const char* object;
    const GUID& encoder;
    PropertyPages pages;
};

struct Extent {
    ULONG width;
    ULONG height;
};

struct FrameRate {
    constexpr FrameRate(ULONG frames = 0, ULONG seconds = 1) : frames(frames), seconds(seconds) {}
    ULONG frames;
    ULONG seconds;
};

constexpr FrameRate kNtscRate{30'000, 1001};
constexpr FrameRate kNtscFilmRate{24'000, 1001};
constexpr Extent kSquarePixel{1, 1};
constexpr Extent kPalPixel{12, 11};

/// What a user may choose. Bit rates are in bit/s.
struct VideoLimits {
    Range width;
    Range height;
    Extent alignment;
    ULONG maxMacroblocks;
    std::optional<bool> squarePixelsOnly;
    std::optional<bool> interlace;
    FrameRate minFrameRate;
    FrameRate maxFrameRate;
    Range bitrate;
    ULONG peakBitrate;
    /// How the calculator trades bit rate against picture size.
    double bitsPerPixel;
    std::optional<INT> maxSubpictures;
    std::optional<bool> chapters;
    /// Offers only the rate-control modes below this one.
    ULONG rateControlModes;
};

/// What a stream starts with. Nothing holds it to the limits, and a few profiles lie outside them.
struct PictureDefaults {
    Extent size;
    Extent pixelAspect;
    FrameRate frameRate;
    ULONG bitrate;
    /// The calculator doesn't trade this size for a smaller file.
    bool keepSize;
    bool deinterlace;
};

struct VideoRow {
    VideoLimits limits;
    /// Further keys of the codec's constraints object.
    Settings constraints;
    PictureDefaults picture;
    /// Keys of each stream's encoder.
    Settings encoder;
    /// Keys of the MP4 muxer.
    Settings muxer;
};

void WriteVideoLimits(ProfileWriter& out, const VideoCodec& codec, const VideoRow& row);
void WriteVideoStream(ProfileWriter& out, const VideoCodec& codec, const VideoRow& row,
                      ULONG stream);
void WriteEncoderPages(ProfileWriter& out, const VideoCodec& codec, ULONG stream);

/// What follows from the codec alone: its filters and the encoder's property pages.
template <const VideoCodec& kCodec>
struct VideoCodecClass : iHardCodedBase {
    static constexpr const VideoCodec& kVideoCodec = kCodec;

    void WriteVideoDefaults(ProfileWriter& out, ULONG stream) const override
    {
        iHardCodedBase::WriteVideoDefaults(out, stream);
        WriteEncoderPages(out, kCodec, stream);
    }

    void WriteFilterGraph(ProfileWriter& out) const override
    {
        iHardCodedBase::WriteFilterGraph(out);
        WriteVideoChains(out, kCodec.name, kCodec.object, kCodec.encoder);
    }
};

/// Writes rows, in order, over what a video class or a whole catalogue member writes.
template <class Base, const VideoRow&... kRows>
struct VideoClass : Base {
    void WriteConstraints(ProfileWriter& out) const override
    {
        Base::WriteConstraints(out);
        (WriteVideoLimits(out, Base::kVideoCodec, kRows), ...);
    }

    void WriteMuxerSettings(ProfileWriter& out) const override
    {
        Base::WriteMuxerSettings(out);
        (out.Write(kMp4MuxerObject, kRows.muxer), ...);
    }

    void WriteVideoDefaults(ProfileWriter& out, ULONG stream) const override
    {
        Base::WriteVideoDefaults(out, stream);
        (WriteVideoStream(out, Base::kVideoCodec, kRows, stream), ...);
    }
};

constexpr IntKey kIPodAtom{"mpeg4mux.ipod640"};

} // namespace zelto::profiles
