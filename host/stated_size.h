// Where the media of a file of chunks end, as its header states it: RIFF files (WAV, AVI), RF64,
// AIFF and CAF. A writer that cannot go back to its header, as into a pipe, leaves there what it
// put before it knew the size: all ones, zero, or a value of its own near the largest that the
// field holds. Such a file states no length, and only what can be read of it tells where it ends.
#pragma once

#include <cstdint>
#include <string>

namespace zelto::host {

struct SizeStatement {
    enum class Kind {
        None,     // no such file, or one whose header cannot be read
        Stated,   // the header places the end of the media
        Unstated, // it holds what a writer leaves that cannot go back
    };
    Kind kind = Kind::None;
    /// Of a stated size: the byte after the media, as the header places it. 0 for an AVI, whose
    /// media lists are judged on their own (host/avi_chunks.h).
    std::uint64_t mediaEnd = 0;
};

/// Whether a 32-bit chunk size holds what a writer leaves there that cannot go back to it.
bool IsWritersMark(std::uint64_t size);

/// Reads the first chunks of the file alone.
SizeStatement ReadSizeStatement(const std::string& path);

/// "it ends at byte 1316472, short of byte 1323088, where its header places its end"
std::string EndsBeforeStated(std::uint64_t fileEnd, std::uint64_t statedEnd,
                             const std::string& whose = "its header");

/// Of bytes at the end of a file: where the tags that end it begin, as taggers append them after
/// the media of any format (ID3v1, Lyrics3v2, APEv2, and ID3v2 with its footer), in any order;
/// the file's length where it ends in none.
std::uint64_t TrailingTagsFrom(const std::string& path);

/// Of an FLV file whose media end at `end`: where they end within a tag, in words, as a recording
/// leaves them that was killed; empty where the last tag is whole, as the size after it tells.
/// Up to 64 KiB of zeros or 0xFF bytes after it are padding.
std::string FlvEndsWithinTag(const std::string& path, std::uint64_t end);

} // namespace zelto::host
