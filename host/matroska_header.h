// How a Matroska or WebM file is cut short: within one of its elements, or before its media.
// FFmpeg's libraries call a file whose header a cut ran through only unreadable, with an I/O error.
#pragma once

#include <string>

namespace zelto::host {

/// Of a Matroska file (an EBML header, then a segment): how it ends early, in words, where an
/// element, the segment's own children among them, runs past the end of the file, or a segment that
/// states no size, as a live writer leaves it, ends before its first cluster. Empty where it does
/// not, or is no Matroska file.
std::string MatroskaEndsEarly(const std::string& path);

} // namespace zelto::host
