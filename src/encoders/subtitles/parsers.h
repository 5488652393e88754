// Reads the bytes of subtitle files: UTF-16 or UTF-8 by their byte-order mark, and without one
// UTF-8 if they are valid as that, else Latin-1. Lines that are no part of a cue are passed over.
#pragma once

#include <zelto/subtitles.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace zelto {

/// The subtitles of a film take a few hundred kilobytes, and each entry 552 bytes in memory, some
/// five times its text. A larger file is refused with ERROR_FILE_TOO_LARGE, so that none can take
/// all memory.
inline constexpr size_t kLargestSubtitleFile = 16 << 20;

/// Fills `entries`, which is empty, in the order of the file.
using SubtitleParser = HRESULT(std::string_view bytes, double framesPerSecond,
                               std::vector<SubtitleEntry>& entries);

/// SubRip. A file without cues is no failure.
SubtitleParser ParseSrtFile;
/// MicroDVD if the frame rate can time its frames, else SubViewer, else E_FAIL.
SubtitleParser ParseSubFile;

} // namespace zelto
