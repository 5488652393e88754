// How much of an MP4, QuickTime or 3GP file its boxes say is there. FFmpeg's libraries call such a
// file only invalid once a cut took the movie's header, or what it points to; where the cut leaves
// the header's first tracks whole they read those, and say nothing of the rest.
#pragma once

#include <cstdint>
#include <string>

namespace zelto::host {

struct MovieLayout {
    enum class Cut {
        None,     // also for a file that is no movie, or whose boxes do not add up to a whole
        NoHeader, // the file ends before the header that indexes its samples
        InHeader, // the header runs past the end of the file
        InMedia,  // another box does
    };
    Cut cut = Cut::None;
    /// Whether media come before the header, so that its whole tracks can be read.
    bool mediaFirst = false;
    /// Of a header that is cut: how many of its tracks lie whole within the file, the first ones.
    /// FFmpeg numbers its streams in the order of the tracks.
    int wholeTracks = 0;
    /// Whether the cut runs through a track, the one after the whole ones, rather than between
    /// two; and that track's handler ("vide", "soun"), where the cut left it.
    bool trackCut = false;
    std::string cutHandler;
    /// The type of the box of the header that the cut runs through; empty where the cut left
    /// too little of it to tell.
    std::string cutBox;
    /// Of a header that is cut: where it starts, whether its size takes 64 bits, and where the
    /// first of its boxes that the cut left unfinished starts.
    std::uint64_t headerAt = 0;
    bool largeHeader = false;
    std::uint64_t cutAt = 0;

    /// The cut in words, as "its header ends within the track of the audio stream 1"; empty where
    /// there is nothing to say but that the file is cut.
    std::string Said() const;
};

MovieLayout ReadMovieLayout(const std::string& path);

} // namespace zelto::host
