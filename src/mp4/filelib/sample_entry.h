// A sample entry and the codec configuration records that it may hold.
#pragma once

#include "mp4/filelib/stream_headers.h"
#include "mp4/filelib/track_desc.h"

#include <optional>
#include <string>
#include <variant>

namespace zelto::filelib {

// Used both inside the ES descriptor and on its own as 'btrt'.
struct BitRates {
    uint32_t bufferSize = 0;
    uint32_t maximum = 0;
    uint32_t average = 0;
};

// The fields of an SLConfigDescriptor that is not predefined.
struct CustomSyncLayer {
    uint8_t flags = 0;
    uint32_t timeStampResolution = 0;
    uint32_t ocrResolution = 0;
    uint8_t timeStampLength = 0;
    uint8_t ocrLength = 0;
    uint8_t accessUnitLength = 0;
    uint8_t instantBitRateLength = 0;
    // Several lengths of less than a byte each, kept packed as in the descriptor.
    uint16_t priorityAndSequenceLengths = 0;
};

// The ES_Descriptor of ISO/IEC 14496-1.
struct ZM4F_EsDescriptor {
    // The predefined configuration meant for MP4 files.
    static constexpr uint8_t kMp4SyncLayer = 2;

    uint32_t versionAndFlags = 0;
    uint16_t id = 0;
    uint8_t priority = 0;
    // These three are optional in the descriptor. An empty value means that the field is absent,
    // which is not the same as 0 or an empty text.
    std::optional<uint16_t> dependsOn;
    std::optional<std::string> url;
    std::optional<uint16_t> ocrId;
    uint8_t objectType = 0;
    uint8_t streamType = 0;
    bool upStream = false;
    BitRates rates;
    // Kept as raw bytes, whose meaning depends on objectType.
    ByteVector decoderSpecificInfo;
    uint8_t predefinedSyncLayer = kMp4SyncLayer;
    // Has meaning only when predefinedSyncLayer is 0.
    CustomSyncLayer customSyncLayer;
};

// In both runs each parameter set follows its 16-bit length, as in the atom.
struct AvcConfigRecord {
    uint8_t version = 1;
    uint8_t profile = 0;
    uint8_t compatibility = 0;
    uint8_t level = 0;
    // A value of 3 means that each NAL unit in the samples follows a 4-byte length.
    uint8_t lengthSizeMinusOne = 0;
    // The count cannot be had from the size of the run, so the two must change together. One set
    // of 20 bytes makes a run of 22.
    uint8_t spsCount = 0;
    ByteVector sps;
    uint8_t ppsCount = 0;
    ByteVector pps;
};

// The record has the form of the AVC one, with one more flag.
struct MvcConfigRecord : AvcConfigRecord {
    bool completeRepresentation = true;
};

struct FieldOrder {
    // 1 for progressive pictures, 2 for interlaced ones, whose field order is then in detail.
    uint8_t fields = 1;
    uint8_t detail = 0;
};

struct IpodMark {
    uint32_t value = 0;
};

// 'dawp', and the start of the atoms of the 3GPP2 speech codecs.
struct DecoderVendor {
    FourCC vendor;
    uint8_t decoderVersion = 0;
};

// Adds the one field that 'dawp' lacks, which is why the vendor part is a type of its own.
struct SpeechConfig : DecoderVendor {
    uint8_t framesPerSample = 0;
};

// Stands for entries that are not visual, sound or text. As the first alternative it is what a new
// SampleEntry holds.
struct GenericFields {};

struct VisualFields {
    // A 16.16 fixed-point number: the whole part, 72, is in the upper half.
    static constexpr uint32_t k72Dpi = 72 << 16;

    uint16_t version = 0;
    uint16_t subVersion = 0;
    // Any value but 0 makes the importer take the file for QuickTime.
    uint32_t vendor = 0;
    uint32_t temporalQuality = 0;
    uint32_t spatialQuality = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t horizontalResolution = k72Dpi;
    uint32_t verticalResolution = k72Dpi;
    uint32_t dataSize = 0;
    uint16_t frameCount = 1;
    // The first byte is the length, which leaves 31 for the text.
    std::array<uint8_t, 32> compressorName{}; // a counted string
    uint16_t depth = 24;
    // -1 means that there is no colour table.
    int16_t colorTableId = -1;
    ByteVector extension; // all that follows the fields, when no child of a known codec does
};

struct AudioFields {
    uint16_t version = 0;
    uint16_t subVersion = 0;
    uint32_t vendor = 0;
    uint16_t channels = 2;
    uint16_t sampleSize = 16;
    int16_t compressionId = 0;
    uint16_t packetSize = 0;
    uint32_t sampleRate = 0; // 16.16, but whole hertz in version 2
    // QuickTime's version 1.
    uint32_t samplesPerPacket = 0;
    uint32_t bytesPerPacket = 0;
    // Covers all channels, where bytesPerPacket is for one: stereo ima4 has 34 there and 68 here.
    // PacketFormatOf relies on this when it sizes chunks.
    uint32_t bytesPerFrame = 0;
    uint32_t bytesPerSample = 0;
};

struct Font {
    uint16_t id = 0;
    std::string name;
};

struct TextFields {
    uint32_t displayFlags = 0;
    uint8_t horizontalJustification = 0;
    uint8_t verticalJustification = 0;
    std::array<uint8_t, 4> backgroundColor{};
    // Top, left, bottom and right, in this order.
    std::array<int16_t, 4> textBox{};
    uint16_t startCharacter = 0;
    uint16_t endCharacter = 0;
    // Refers to the id of one of the fonts below, not to its place in the list.
    uint16_t fontId = 0;
    uint8_t faceStyle = 0;
    uint8_t fontSize = 0;
    std::array<uint8_t, 4> textColor{};
    std::vector<Font> fonts;
};

// The active alternative of the fields tells the kind of entry. The optional members are child
// atoms, and an empty one means that the child is absent.
struct SampleEntry {
    FourCC type;
    // The index of a data reference, counted from 1.
    uint16_t dataReference = 1;
    std::variant<GenericFields, VisualFields, AudioFields, TextFields> fields;

    std::optional<ZM4F_EsDescriptor> esds;
    std::optional<AvcConfigRecord> avcC;
    std::optional<MvcConfigRecord> mvcC;
    std::optional<Vc1Desc> dvc1;
    std::optional<H263Desc> d263;
    std::optional<IpodMark> ipodMark;
    std::optional<BitRates> btrt;
    std::optional<FieldOrder> fiel;
    std::optional<PixelAspect> pasp;
    std::optional<AmrDesc> damr;
    std::optional<DecoderVendor> dawp;
    std::optional<SpeechConfig> devc;
    std::optional<SpeechConfig> dqcp;
    std::optional<SpeechConfig> dsmv;
    std::optional<Ac3Desc> dac3;
    std::optional<Eac3Desc> dec3;
    // Children of other types have no member here, so only the fact that there were some is kept.
    bool hadUnknownChildren = false;

    // Throws std::bad_variant_access when the entry is of another kind. Use std::get_if where the
    // kind is not certain, as the importer does.
    VisualFields& Visual() { return std::get<VisualFields>(fields); }
    AudioFields& Audio() { return std::get<AudioFields>(fields); }
};

} // namespace zelto::filelib
