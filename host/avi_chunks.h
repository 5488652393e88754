// How many chunks each stream of an AVI file has in its media lists, as its stream headers count
// them. FFmpeg's libraries pass over empty chunks, which some writers put between the pictures of a
// stream whose time base is finer than its frame rate, and after its last picture.
#pragma once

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

/// Whether the file is an AVI whose first RIFF chunk states no size, as a writer leaves it that
/// cannot go back to its header, writing into a pipe. Its header's lengths are then what the writer
/// put there before it knew them.
bool AviSizeUnstated(const std::string& path);

/// Where a media list that states no size is cut by fill that runs to the end of the file, as a
/// recording leaves it that was made at its full size ahead: the stream of the chunk that the fill
/// begins within, where its id tells one, and where the fill begins.
struct AviFill {
    std::optional<int> stream;
    std::uint64_t from = 0;
    std::uint64_t dataAt = 0; // of the chunk
    std::string fill;         // "zeros" or "0xFF bytes"
    /// Whether the fill took the chunk's header, or more of its data than a codec's may end in;
    /// else only a decoder that cannot read the chunk tells that it was never wholly written.
    bool certain = false;
};

/// Whether the file is an AVI whose media lists, as their sizes state them, run past its end; or,
/// where they state none, as a recording leaves them that never finished, end within a chunk or
/// hold none. Of such a list, fill that runs to the end of the file from within a chunk cuts it
/// there, where that is certain; `cut`, where given, tells of the fill.
bool AviMediaEndEarly(const std::string& path, AviFill* cut = nullptr);

} // namespace zelto::host
