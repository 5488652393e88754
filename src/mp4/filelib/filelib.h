// The file library: writes MP4, 3GP and QuickTime movies; reads those, AVI and ASF.
//
// To write: ZM4F_Open, ZM4F_AddTrack for each track (also after samples of others),
// ZM4F_WriteSample for each sample in file order, ZM4F_Close. What was read is found through
// file.h.
//
// The library has no locks: calls on one file come from one thread at a time. No call throws.
#pragma once

#include "mp4/filelib/track_desc.h"
#include "mp4/filelib/types.h"

#include <string>
#include <string_view>

namespace zelto::filelib {

struct ZM4F_File;

enum class OpenMode : uint32_t { Read, ReadHeaders, Create, Append };

// Reads and writes transfer all of their bytes or fail. If a callback that the mode needs is
// missing, the library uses stdio instead.
struct ZM4F_IoProvider {
    Status (*open)(const void* pathOrHandle, void** handle, OpenMode mode, void* user) = nullptr;
    Status (*close)(void* handle, void* user) = nullptr;
    Status (*seek)(void* handle, const uint64_t* position, void* user) = nullptr;
    Status (*tell)(void* handle, uint64_t* position, void* user) = nullptr;
    Status (*size)(void* handle, uint64_t* size, void* user) = nullptr;
    Status (*read)(void* handle, void* buffer, uint32_t count, void* user) = nullptr;
    Status (*write)(void* handle, const void* buffer, uint32_t count, void* user) = nullptr;
};

// The option flags.
constexpr uint32_t kOptionProfileAtoms = 0x001; // what memory-stick video players look for
constexpr uint32_t kOptionZdrmAtom = 0x002;
constexpr uint32_t kOptionItunesTagsRead = 0x004; // set by the reader
constexpr uint32_t kOptionKeepSubpictureTiming = 0x008;
constexpr uint32_t kOptionStripUserData = 0x010;      // of MPEG-4 video configurations
constexpr uint32_t kOptionForceSimpleLevel1 = 0x020;  // in MPEG-4 video configurations
constexpr uint32_t kOptionIpod640 = 0x040;            // marks AVC tracks for 640-pixel iPod video
constexpr uint32_t kOptionStreamingExtension = 0x080; // an index track, which takes track id 1
constexpr uint32_t kOptionLongDescriptorLengths = 0x100;
constexpr uint32_t kOptionNoPixelAspectAtom = 0x200;
constexpr uint32_t kOptionKeyedTagsRead = 0x400; // set by the reader

struct AviOptions {
    bool scan = false; // find the samples in the media data instead of the indexes
    bool (*progress)(uint32_t permille, void* user) = nullptr; // false cancels the scan
    void* progressUser = nullptr;
};

struct ZM4F_OpenParams {
    ZM4F_IoProvider io;
    const void* pathOrHandle = nullptr; // for stdio, a C string
    uint32_t reserved = 0;              // if not 0, the movie header is not loaded in one piece
    FourCC majorBrand;
    uint32_t minorVersion = 0;
    std::span<const FourCC> compatibleBrands;
    uint32_t movieTimescale = 0;
    uint32_t options = 0;
    uint32_t reserveSize = 0; // room for the movie header in front of the media data
    uint64_t mediaSizeHint = 0;
    std::string_view filler;      // repeated in free atoms; empty for "zm4f "
    uint32_t samplesPerChunk = 0; // at most; 0 for 16
    void* user = nullptr;         // handed to the I/O callbacks
    AviOptions avi;
};

struct ZM4F_Sample {
    ByteSpan data;             // may be empty, but not null
    int64_t initialOffset = 0; // movie timescale; in a track's first sample it delays the track
    uint32_t duration = 0;     // media timescale; for PCM, the number of frames
    uint32_t compositionOffset = 0;
    bool sync = false;
};

enum class TagKind : uint32_t { Itunes, ThreeGpp, TagList, QuickTime };

// The flags of a tag.
constexpr uint32_t kTagListMark = 0x1; // bit 15 of its flags in a 'tags' atom was clear
constexpr uint32_t kTagBinary = 0x2;   // otherwise each value ends with a zero byte
constexpr uint32_t kTagFreeform = 0x4;
constexpr uint32_t kTagKeyed = 0x8;

struct TagValue {
    ByteVector bytes;
    uint32_t extra = 0;
};

struct ZM4F_TagEntry {
    TagKind kind = TagKind::Itunes;
    uint32_t flags = 0;
    std::string name;
    uint32_t extra = 0; // the data type
    std::vector<TagValue> values;
};

// A failure leaves *file alone and nothing open. Appending is refused, before anything is written,
// unless every track can be written back as it was read.
Status ZM4F_Open(ZM4F_File** file, const ZM4F_OpenParams* params, OpenMode mode);

// Finishes a written movie. The file is released whatever the result.
Status ZM4F_Close(ZM4F_File* file);

// Returns the track's id, or 0.
[[nodiscard]] uint32_t ZM4F_AddTrack(ZM4F_File* file, const ZM4F_TrackDesc* desc);

// Takes a track that has no samples out of a movie being written, as if it had never been added.
// WrongState once it has a sample; Missing for the index track and for ids that are no track.
Status ZM4F_RemoveTrack(ZM4F_File* file, uint32_t trackId);

// Replaces the decoder specific info and the timescale of a track that has no samples yet.
Status ZM4F_SetDecoderConfig(ZM4F_File* file, uint32_t trackId, uint32_t timescale,
                             ByteSpan config);

// A sample that cannot be written is left out; the movie stays whole.
Status ZM4F_WriteSample(ZM4F_File* file, uint32_t trackId, const ZM4F_Sample* sample);

// A subpicture is written with the time since the one before it, so when the movie is closed each
// duration moves back to the sample before, and the last sample has the duration of the one before
// it again. This gives the last sample its own duration instead, in the track's timescale.
Status ZM4F_SetLastSubpictureDuration(ZM4F_File* file, uint32_t trackId, uint32_t duration);

// The time is in units of 100 ns; the name is UTF-8, and is cut to 255 bytes.
Status ZM4F_AddChapter(ZM4F_File* file, int64_t time, const char* name);

// Tag names are compared without regard to case. Only tags of the iTunes kind are written.
Status ZM4F_DefineTag(ZM4F_File* file, const char* name, TagKind kind, uint32_t extra,
                      uint32_t flags);
Status ZM4F_AddTagValue(ZM4F_File* file, const char* name, TagKind kind, ByteSpan value,
                        uint32_t extra);
const ZM4F_TagEntry* ZM4F_FindTag(const ZM4F_File* file, const char* name, uint32_t* index,
                                  TagKind kind);
void ZM4F_FreeTags(ZM4F_File* file);

} // namespace zelto::filelib
