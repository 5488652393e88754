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

/// Of an AVI file: where its media lists, as their sizes state them, run past its end; or, where
/// they state none, as a recording leaves them that never finished or a writer into a pipe, where
/// the file ends within a chunk, or holds none, or turns to zeros. In words; empty where they end
/// within the file. Bytes after the last whole chunk of a list that states no size that begin no
/// chunk, as text or a tag, are no part of the media.
std::string AviMediaEndEarly(const std::string& path);

} // namespace zelto::host
