// Reads the bytes of subtitle files: UTF-16 or UTF-8 by their byte-order mark, and without one
// UTF-8 if they are valid as that, else Latin-1. Lines that are no part of a cue are passed over.
#pragma once

#include "encoders/subtitles/subtitle_list.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto {

/// The subtitles of a film take a few hundred kilobytes. A larger file is refused with
/// ERROR_FILE_TOO_LARGE. Reading one takes at most some seven times its size: its text in UTF-16,
/// and for each cue 24 bytes and its letters; stacking them, for each stretch 24 bytes more.
inline constexpr size_t kLargestSubtitleFile = 16 << 20;

struct SubtitleText {
    std::u16string text; // in which a line feed alone ends a line
    /// Whether some lines ended in a return alone and others in a line feed. A return and a line
    /// feed then read as one line end, though they may have ended a line and an empty one after
    /// it, so a cue's text also ends where the next cue begins.
    bool mixedLineEnds = false;
};

/// The text of a file's bytes.
SubtitleText SubtitleTextOf(std::string_view bytes);

/// Fills `entries`, which is empty, in the order of the text.
using SubtitleParser = HRESULT(const SubtitleText& file, double framesPerSecond,
                               SubtitleList& entries);

/// SubRip. A file without cues is no failure.
SubtitleParser ParseSrtFile;
/// MicroDVD if the frame rate can time its frames, else SubViewer, else E_FAIL.
SubtitleParser ParseSubFile;

} // namespace zelto
