// How many chunks each stream of an AVI file has in its media lists, as its stream headers count
// them. FFmpeg's libraries pass over empty chunks, which some writers put between the pictures of a
// stream whose time base is finer than its frame rate, and after its last picture.
#pragma once

#include <cstdint>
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

/// Whether the file is an AVI whose media lists, as their sizes state them, run past its end; or,
/// where they state none, as a recording leaves them that never finished, end within a chunk or
/// hold none.
bool AviMediaEndEarly(const std::string& path);

} // namespace zelto::host
