// The context behind the library's handle, for the library and for callers that read files.
#pragma once

#include "mp4/filelib/layout.h"
#include "mp4/filelib/movie.h"

#include <map>

namespace zelto::filelib {

enum class FileKind { Mp4 = 1, QuickTime, Avi, Asf };

struct AsfProperties {
    uint64_t playDuration = 0; // 100 ns
    uint64_t preroll = 0;      // ms
    uint32_t maximumBitRate = 0;
    uint32_t flags = 0;
    uint32_t packetSize = 0;
    uint64_t packetCount = 0;
    uint64_t firstPacket = 0;
};

// A sample's place in a run table; both count from 0.
struct RunPosition {
    uint32_t run = 0;
    uint32_t indexInRun = 0;
};

// The read position in a track. Its sample is 0 when the track has none to read.
struct ReadCursor {
    uint32_t trackId = 0;
    uint32_t sample = 0;
    uint32_t sampleCount = 0;
    Chunk chunk;
    uint32_t indexInChunk = 0;
    uint64_t offset = 0;
    RunPosition duration;
    RunPosition compositionOffset;
    uint32_t syncIndex = 0; // of the first sync sample from here on
    int64_t time = 0;       // of decoding, in the media timescale, with the edit list applied
};

// The run of one track's samples that ends the media data so far.
struct OpenChunk {
    uint32_t trackId = 0;
    uint32_t samples = 0;
};

struct ZM4F_File {
    OpenMode mode = OpenMode::Read;
    FileKind kind = FileKind::Mp4;
    uint32_t options = 0;
    Io io;

    std::optional<FileType> ftyp;
    std::optional<Profile> profile;
    Movie movie;

    // Reading.
    std::vector<ReadCursor> cursors; // one for each track, in their order
    AsfProperties asf;

    // Writing.
    FileLayout layout{io};
    uint32_t samplesPerChunk = 0;
    uint32_t indexTrackId = 0;
    OpenChunk chunk;
    bool tablesTorn = false; // memory ran out while a sample was being entered
    std::map<uint32_t, uint32_t> lastSubpictureDurations; // by track id

    bool Writes() const { return mode == OpenMode::Create || mode == OpenMode::Append; }
};

enum class SeekOrigin { AfterSample, Time, Start };
enum class SeekTarget { AnySample, SyncAtOrBefore, SyncAtOrAfter };

// Moves the cursor of a track in a file opened for reading, and copies it out. The origin's sample
// or time is taken from that same record. OutOfData when there is no such sample.
Status ZM4F_PositionCursor(ZM4F_File* file, uint32_t trackId, SeekOrigin origin, SeekTarget target,
                           ReadCursor& cursor);

// Gives every track a cursor at its first sync sample.
void ZM4F_OpenCursors(ZM4F_File& file);

} // namespace zelto::filelib
