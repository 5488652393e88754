// How a Matroska or WebM file is cut short: within one of its elements, or before its media.
// FFmpeg's libraries call a file whose header a cut ran through only unreadable, with an I/O error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelto::host {

/// Of a Matroska file (an EBML header, then a segment): how it ends early, in words, where an
/// element, the segment's own children among them, runs past the end of the file, or its segment
/// ends before its first cluster, as a live writer leaves it when killed, or a tail written over
/// that took the media. Empty where it does not, or is no Matroska file.
std::string MatroskaEndsEarly(const std::string& path);

/// Of a Matroska file that can be read: what its index places among or after its media that the
/// file does not hold there, in words, as a cut or a tail written over leaves it: an element that
/// its seek entries place, or the last cluster that its cues place at `lastCluster`, a byte of the
/// file. Empty where each is there.
std::string MatroskaIndexLost(const std::string& path, std::optional<std::uint64_t> lastCluster);

/// Of a Matroska file written live, whose segment states no size, and whose demuxer could read
/// nothing from where it stood at `unreadFrom`, a byte of the file: whether what it could not read
/// is padding after the last whole element, as a copy or a tagger leaves it: a run of fill no
/// longer than padding (host/fill.h) that ends the file and begins where the demuxer looked for an
/// id.
bool MatroskaPaddedFrom(const std::string& path, std::uint64_t unreadFrom);

} // namespace zelto::host
