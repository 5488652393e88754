// What an ASF file's header states of the whole file. FFmpeg's libraries keep it to themselves
// once the file is shorter than the header says, which is just when a reader needs it.
#pragma once

#include <dshow.h>

#include <cstdint>
#include <string>

namespace zelto::host {

struct AsfStatement {
    REFERENCE_TIME length = 0; // of the content, without the preroll
    std::uint64_t bytes = 0;
    std::uint64_t headerBytes = 0;
    /// Whether the header still states what a writer gives it before it has written anything, as
    /// a recording that never finished leaves it: no packets, and no size, which a file's own
    /// header already exceeds.
    bool unfinished = false;
    /// Whether the file, as large as its header says, holds no object where its data end before
    /// that, as a tail written over leaves it, of zeros say. Bytes after the size stated are
    /// another's.
    bool tailLost = false;

    /// Whether a file of that size is shorter than its header says, or shorter than its header,
    /// or was never finished, or lost its tail.
    bool IsCut(std::uint64_t size) const
    {
        return unfinished || tailLost || size < bytes || size < headerBytes;
    }
    /// What the header shows of a cut, in words; empty where it shows none.
    std::string Said() const
    {
        return unfinished ? "its header states no size, as a recording that never finished"
               : tailLost ? "it lacks the objects that its header places after its data"
                          : "";
    }
};

/// Zeros where the file is no ASF file; but the header's size where the header's objects cannot
/// be read, or the file is a broadcast, which states neither its length nor its size.
AsfStatement ReadAsfStatement(const std::string& path);

} // namespace zelto::host
