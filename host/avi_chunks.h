// How many chunks each stream of an AVI file has in its media lists, as its stream headers count
// them. FFmpeg's libraries pass over empty chunks, which some writers put between the pictures of a
// stream whose time base is finer than its frame rate, and after its last picture.
#pragma once

#include "host/fill.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelto::host {

enum class ChunkSource {
    Index, // the index of a file that has no further RIFF chunks, where it lies whole; else Media
    Media, // the media lists themselves
};

/// By stream number; only chunks that lie whole within the file count. Empty for a file that is
/// no AVI.
std::vector<std::int64_t> CountAviChunks(const std::string& path, ChunkSource source);

/// Whether the file is a RIFF file, such as an AVI or a WAV, that ends before its first chunk
/// does, or within that chunk's header, before it tells which kind it is.
bool RiffEndsEarly(const std::string& path);

/// Where a media list that states no size is cut by fill that runs to the end of the file, as a
/// recording leaves it that was made at its full size ahead: the stream of the chunk that the fill
/// begins within, where its id tells one, and where the fill begins.
struct AviFill {
    std::optional<int> stream;
    std::uint64_t from = 0;
    std::uint64_t dataAt = 0; // of the chunk, and where its data end
    std::uint64_t dataEnd = 0;
    std::string fill; // "zeros" or "0xFF bytes"
    bool zeros = false;
    /// Whether the fill took the chunk's header, or the list holds no chunk.
    bool certain = false;

    /// Whether the fill took more of the chunk's data than data of its kind may end in: as
    /// kFillRead zeros of a picture, or 8 bytes of 0xFF, which erased flash holds and no codec
    /// ends in; or all of the data, where they are fewer. Sound may end in as many zeros, as
    /// silence, which only a decoder that fails on them tells from data never written.
    bool TakesData(bool pictures) const
    {
        constexpr std::uint64_t kErasedRead = 8;
        if (from < dataAt || (zeros && !pictures))
            return false;
        return dataEnd - from >= std::min(dataEnd - dataAt, zeros ? kFillRead : kErasedRead);
    }
};

/// Of an AVI file: where its media lists, as their sizes state them, run past its end; or, where
/// they state none, as a recording leaves them that never finished or a writer into a pipe, where
/// the file ends within a chunk, or holds none, or turns to zeros. In words; empty where they end
/// within the file. Bytes after the last whole chunk of a list that states no size that begin no
/// chunk, as text or a tag, are no part of the media.
/// Of such a list, `cut`, where given, tells of fill that runs to the end of the file from within
/// a chunk.
std::string AviMediaEndEarly(const std::string& path, AviFill* cut = nullptr);

} // namespace zelto::host
