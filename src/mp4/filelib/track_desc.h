// What ZM4F_AddTrack is told about a track. It copies whatever the spans and views point to.
#pragma once

#include "mp4/filelib/types.h"

#include <string_view>
#include <variant>

namespace zelto::filelib {

// 'mp4v'
struct Mpeg4VideoDesc {
    ByteSpan config; // the VOS, VO and VOL headers
};

// 'avc1'. In both runs each parameter set follows its length, a big-endian 16-bit number.
struct AvcDesc {
    uint8_t lengthSizeMinusOne = 3;
    uint8_t spsCount = 0;
    ByteSpan sps;
    uint8_t ppsCount = 0;
    ByteSpan pps;
};

// 's263'
struct H263Desc {
    FourCC vendor;
    uint8_t decoderVersion = 0;
    uint8_t level = 0;
    uint8_t profile = 0;
};

// 'mp4a', or 'm4ae' for a track that depends on another
struct AacDesc {
    uint8_t profile = 0; // goes only into the profile atom
    ByteSpan config;     // the AudioSpecificConfig
};

enum class AmrVariant : uint32_t { NarrowBand, WideBand, WideBandPlus };

// 'samr', 'sawb' or 'sawp'; the last takes only the vendor and the decoder version
struct AmrDesc {
    AmrVariant variant = AmrVariant::NarrowBand;
    FourCC vendor;
    uint8_t decoderVersion = 0;
    std::array<uint8_t, 2> modeSet{};
    uint8_t modeChangePeriod = 0;
    uint8_t framesPerSample = 0;
};

// 'mp4s' with DVD subpictures
struct SubpictureDesc {
    ByteSpan palette; // 64 bytes
};

enum class Ac3Variant : uint8_t { Ac3, Sac3 };

// 'ac-3', or 'sac3', which takes only the bsid. The fields are those of ETSI TS 102 366.
struct Ac3Desc {
    Ac3Variant variant = Ac3Variant::Ac3;
    uint8_t fscod = 0;
    uint8_t bsid = 0;
    uint8_t bsmod = 0;
    uint8_t acmod = 0;
    uint8_t lfeon = 0;
    uint8_t bitRateCode = 0;
};

enum class Vc1Profile : uint8_t { Simple = 0, Main = 4, Advanced = 12 };

// 'vc-1'. The fields are those of SMPTE RP 2025.
struct Vc1Desc {
    Vc1Profile profile = Vc1Profile::Simple;
    uint8_t level = 0;
    uint32_t frameRate = 0;
    // Simple and main profile.
    uint32_t sequenceFlags = 0;
    uint32_t levelAndBuffer = 0; // a byte of flags above the 24 bits of the HRD buffer size
    uint32_t hrdRate = 0;
    // Advanced profile, which must have a sequence header.
    uint16_t advancedFlags = 0;
    ByteVector sequenceHeader;
};

// 'mp4s' of the streaming-extension index, which the library adds by itself
struct IndexDesc {};

// 'mp4a' with MPEG-1 audio
struct MpegAudioDesc {};

enum class MjpegVariant : uint32_t { Jpeg, FormatA, FormatB };

// 'jpeg', 'mjpa' or 'mjpb'
struct MjpegDesc {
    MjpegVariant variant = MjpegVariant::Jpeg;
    bool interlaced = false;
    std::array<bool, 2> fieldOrder{};
};

// 'twos': 16-bit big-endian samples
struct PcmDesc {};

struct Eac3Substream {
    uint8_t fscod = 0;
    uint8_t bsid = 0;
    uint8_t asvc = 0;
    uint8_t bsmod = 0;
    uint8_t acmod = 0;
    uint8_t lfeon = 0;
    uint8_t dependentCount = 0;
    uint16_t channelLocations = 0;
};

// 'ec-3'. The fields are those of ETSI TS 102 366.
struct Eac3Desc {
    uint16_t dataRate = 0;
    std::vector<Eac3Substream> substreams; // the independent ones, 1 to 8
};

// The index of an alternative is the codec type.
using CodecDesc =
    std::variant<Mpeg4VideoDesc, AvcDesc, H263Desc, AacDesc, AmrDesc, SubpictureDesc, Ac3Desc,
                 Vc1Desc, IndexDesc, MpegAudioDesc, MjpegDesc, PcmDesc, Eac3Desc>;

enum class ReferenceType : uint32_t {
    None,
    Hint,
    Describes,
    DependsOn,
    Ipi,
    ObjectDescriptor,
    Sync,
    Chapters,
};

struct ZM4F_TrackDesc {
    CodecDesc codec;
    uint32_t width = 0; // video and subpictures
    uint32_t height = 0;
    uint32_t samplingRate = 0; // audio
    uint16_t channels = 0;
    uint32_t timescale = 0;
    Language language = kUndeterminedLanguage;
    std::string_view name; // UTF-8; empty for the default of the media type
    uint32_t trackId = 0;  // 0 for the next free one
    ReferenceType referenceType = ReferenceType::None;
    std::span<const uint32_t> referencedTracks;
};

} // namespace zelto::filelib
