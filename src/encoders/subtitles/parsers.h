// Reads the bytes of subtitle files: UTF-16 or UTF-8 by their byte-order mark, and without one
// UTF-8 if they are valid as that, else Latin-1. Lines that are no part of a cue are passed over.
#pragma once

#include <zelto/subtitles.h>

#include <string_view>
#include <vector>

namespace zelto {

/// Fills `entries`, which is empty, in the order of the file.
using SubtitleParser = HRESULT(std::string_view bytes, double framesPerSecond,
                               std::vector<SubtitleEntry>& entries);

/// SubRip. A file without cues is no failure.
SubtitleParser ParseSrtFile;
/// MicroDVD if the frame rate can time its frames, else SubViewer, else E_FAIL.
SubtitleParser ParseSubFile;

} // namespace zelto
