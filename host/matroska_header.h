// Whether a Matroska or WebM file ends within one of its elements, as a cut leaves it. FFmpeg's
// libraries call a file whose header a cut ran through only unreadable, with an I/O error.
#pragma once

#include <string>

namespace zelto::host {

/// Whether the file is a Matroska file (an EBML header, then a segment) of which an element, the
/// segment's own children among them, runs past the end of the file.
bool MatroskaEndsEarly(const std::string& path);

} // namespace zelto::host
