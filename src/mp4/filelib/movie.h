// A movie as plain values: what the writer builds and what every reader fills. Members that stand
// for one atom carry its name. Times of day are seconds since 1904.
#pragma once

#include "mp4/filelib/sample_entry.h"
#include "mp4/filelib/sample_tables.h"
#include "mp4/filelib/tags.h"

#include <algorithm>
#include <limits>

namespace zelto::filelib {

uint64_t ZM4F_Now1904();
// value * to / from, rounded down; all ones if from is 0.
uint64_t ZM4F_Rescale(uint64_t value, uint64_t from, uint64_t to);

constexpr uint32_t Saturate32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

constexpr uint32_t kFixedOne = 0x10000; // in 16.16
constexpr int16_t kFullVolume = 0x100;
using Matrix = std::array<uint32_t, 9>;
constexpr Matrix kIdentityMatrix{kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, 0x40000000};

// What the headers of movie, track and media share. They take 64 bits in the file when needed.
struct TimedHeader {
    uint32_t flags = 0;
    uint64_t creationTime = ZM4F_Now1904();
    uint64_t modificationTime = creationTime;
    uint64_t duration = 0;
};

struct MovieHeader : TimedHeader {
    uint32_t timescale = 90000;
    uint32_t rate = kFixedOne;
    int16_t volume = kFullVolume;
    Matrix matrix = kIdentityMatrix;
    uint32_t nextTrackId = 1;
};

struct TrackHeader : TimedHeader {
    static constexpr uint32_t kEnabled = 1;
    static constexpr uint32_t kInMovie = 2;
    static constexpr uint32_t kInPreview = 4;

    uint32_t id = 0;
    int16_t layer = 0;
    int16_t alternateGroup = 0;
    int16_t volume = 0;
    Matrix matrix = kIdentityMatrix;
    uint32_t width = 0; // 16.16
    uint32_t height = 0;
};

struct MediaHeader : TimedHeader {
    uint32_t timescale = 0;
    Language language = kUndeterminedLanguage;
};

struct TrackReference {
    ReferenceType type = ReferenceType::None;
    std::vector<uint32_t> trackIds;
};

struct Edit {
    static constexpr int64_t kEmpty = -1;

    uint64_t duration = 0; // movie timescale
    int64_t mediaTime = 0;
    uint32_t rate = kFixedOne;

    bool operator==(const Edit&) const = default;
};

struct EditList {
    std::vector<Edit> edits;

    uint64_t InitialDelay() const;
    uint64_t MediaStart() const;
    uint64_t Total() const;
};

enum class HandlerType {
    Unknown,
    Video,
    Sound,
    Hint,
    ObjectDescriptor,
    ClockReference,
    SceneDescription,
    Mpeg7,
    ObjectContent,
    Ipmp,
    MpegJ,
    Subpicture,
    Subtitle,
    Interleaved, // DV from an AVI file
    StreamingExtension,
    Text,
};

struct Handler {
    uint32_t versionAndFlags = 0;
    HandlerType type = HandlerType::Unknown;
    FourCC manufacturer;
    std::string name;
};

struct VideoMediaHeader {
    uint32_t versionAndFlags = 1;
    uint16_t graphicsMode = 0;
    std::array<uint16_t, 3> opColor{};
};

struct SoundMediaHeader {
    uint32_t versionAndFlags = 0;
    int16_t balance = 0;
};

struct HintMediaHeader {
    uint32_t versionAndFlags = 0;
    uint16_t maximumPduSize = 0;
    uint16_t averagePduSize = 0;
    uint32_t maximumBitRate = 0;
    uint32_t averageBitRate = 0;
};

struct NullMediaHeader {
    uint32_t versionAndFlags = 0;
};

struct DataReference {
    static constexpr uint32_t kSelfContained = 1;

    FourCC kind = "url ";
    uint32_t versionAndFlags = kSelfContained;
    std::string name; // of a 'urn '
    std::string location;
};

struct MetadataItem {
    uint32_t dataType = 0;
    Language language = kUndeterminedLanguage;
    bool flag = false;
    uint16_t encoding = 0;
    ByteVector data;
};

// The uuid atom USMT.
struct Metadata {
    std::optional<std::vector<MetadataItem>> mtdf;
    std::optional<std::vector<MetadataItem>> mtdt;
};

struct Track {
    TrackHeader tkhd;
    std::optional<TrackReference> tref;
    std::optional<EditList> elst;
    MediaHeader mdhd;
    Handler hdlr;
    std::optional<VideoMediaHeader> vmhd;
    std::optional<SoundMediaHeader> smhd;
    std::optional<HintMediaHeader> hmhd;
    std::optional<NullMediaHeader> nmhd;
    std::vector<DataReference> dref;
    std::vector<SampleEntry> entries;
    SampleTables tables;
    std::optional<Metadata> usmt;
    // Set by the first sample written: the media duration before it.
    std::optional<uint64_t> writtenFrom;

    // Only video tells sync samples from others, unless the track came with such a table.
    void Append(SampleRun samples);
    // Sets the size of the picture in the track's header and its first entry.
    void SetPictureSize(uint32_t width, uint32_t height);
};

// A track with its headers, one empty sample entry and no id. An empty name takes the default.
Track ZM4F_CreateTrack(HandlerType handler, uint32_t timescale, std::string_view name);

struct InitialObjectDescriptor {
    uint32_t versionAndFlags = 0;
    uint16_t id = 1;
    bool inlineProfiles = false;
    std::optional<std::string> url;
    // Object descriptor, scene, audio, visual and graphics.
    std::array<uint8_t, 5> profileLevels{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint32_t> trackIds;
};

// What the samples of a track's fragments have unless they say otherwise.
struct FragmentDefaults {
    uint32_t description = 1;
    uint32_t duration = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

struct MovieExtends {
    uint64_t duration = 0;
    std::map<uint32_t, FragmentDefaults> trackDefaults; // by track id
};

struct Chapter {
    int64_t time = 0; // 100 ns
    std::string title;
};

struct ZdrmMark {
    std::array<uint8_t, 3> bytes{};
};

struct StreamingExtensionMark {};

struct Movie {
    MovieHeader mvhd;
    std::optional<InitialObjectDescriptor> iods;
    std::optional<MovieExtends> mvex;
    std::deque<Track> tracks;
    std::optional<Metadata> usmt;

    // The user data.
    bool hasUserData = false;
    bool hasItemList = false;
    std::vector<Chapter> chapters;
    std::optional<ZdrmMark> zdrm;
    std::optional<StreamingExtensionMark> strx;
    ZM4F_TagRegistry tags;

    bool modified = false;

    Track* FindTrack(uint32_t id);
    // Keeps the tracks in the order of their ids.
    void InsertTrack(Track track);
    void UpdateNextTrackId();
    void AddChapter(int64_t time, std::string_view title);
};

struct FileType {
    FourCC majorBrand;
    uint32_t minorVersion = 0;
    std::vector<FourCC> compatibleBrands;
};

struct TrackProfile {
    static constexpr uint32_t kRatesFilled = 2;
    static constexpr uint32_t kVariableFrameRate = 4;

    uint32_t versionAndFlags = 0;
    uint32_t trackId = 0;
    FourCC codec;
    uint32_t codecWord = 0;
    uint32_t flags = 0;
    uint32_t averageKbps = 0;
    uint32_t maximumKbps = 0;
};

struct VideoProfile : TrackProfile {
    uint32_t averageFrameRate = 0; // 16.16
    uint32_t nominalFrameRate = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t horizontalSpacing = 1;
    uint16_t verticalSpacing = 1;
};

struct AudioProfile : TrackProfile {
    uint32_t samplingRate = 0;
    uint32_t channels = 0;
};

// The uuid atom PROF: what a portable player wants to know before it decodes anything.
struct Profile {
    uint32_t versionAndFlags = 0;
    std::array<uint32_t, 3> fileProfile{};
    std::vector<VideoProfile> video;
    std::vector<AudioProfile> audio;
};

} // namespace zelto::filelib
