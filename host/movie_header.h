// How much of an MP4, QuickTime or 3GP file its boxes say is there, and what its header's index of
// samples says of the media. FFmpeg's libraries call such a file only invalid once a cut took the
// movie's header, or what it points to; where the cut leaves the header's first tracks whole they
// read those, and say nothing of the rest, nor of samples that the index places past the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AVStream;

namespace zelto::host {

struct MovieLayout {
    enum class Cut {
        None,     // also for a file that is no movie, or whose boxes do not add up to a whole
        NoHeader, // the file ends before the header that indexes its samples
        InHeader, // the header runs past the end of the file, or ends in fill
        InMedia,  // a box of media does
        /// A box after the header that holds no media does, as tags that a cut took.
        InTrailingBox,
        /// The header is whole and leaves the media to fragments, but the file ends before the
        /// first, as a recording killed before it wrote any media.
        NoFragment,
    };
    Cut cut = Cut::None;
    /// Whether media come before the header, so that its whole tracks can be read.
    bool mediaFirst = false;
    /// Whether the header leaves samples to fragments after it, so that its index is not all.
    bool fragmented = false;
    /// Of a header that is cut: how many of its tracks lie whole within the file, the first ones.
    /// FFmpeg numbers its streams in the order of the tracks.
    int wholeTracks = 0;
    /// Whether the cut runs through a track, the one after the whole ones, rather than between
    /// two; and that track's handler ("vide", "soun"), where the cut left it.
    bool trackCut = false;
    std::string cutHandler;
    /// Where the header is whole in size but its bytes from the cut on are fill to the end of the
    /// file, as a file made at its full size and never wholly written leaves it: "zeros" or
    /// "0xFF bytes"; else empty.
    std::string fill;
    /// The type of the box of the header that the cut runs through, or of the box after the
    /// header; empty where the cut left too little of it to tell.
    std::string cutBox;
    /// Of a header that is cut: where it starts, whether its size takes 64 bits, and where the
    /// first of its boxes that the cut left unfinished starts.
    std::uint64_t headerAt = 0;
    bool largeHeader = false;
    std::uint64_t cutAt = 0;

    /// Of a whole header that indexes every sample: each track's handler ("vide", "soun"), in
    /// the header's order, as FFmpeg numbers its streams.
    std::vector<std::string> tracks;
    /// Of the same tracks: where the table of their sample sizes lies, and what it states.
    struct SampleSizes {
        std::string type;     // "stsz" or "stz2"
        std::uint64_t at = 0; // of the box; 0 where the track has none
        std::uint64_t count = 0;
        std::uint32_t fixedSize = 0;  // of every sample; 0 where the table lists each one's
        std::uint32_t fieldBits = 32; // of each size listed
        /// Where its runs of samples in chunks place more samples than these before its last
        /// chunk, in words; else empty.
        std::string overrun;
    };
    std::vector<SampleSizes> sizes;

    /// The cut in words, as "its header ends within the track of the audio stream 1"; empty where
    /// there is nothing to say but that the file is cut.
    std::string Said() const;
    /// Of the tracks that the header lists for pictures or sound, those that FFmpeg, which gives
    /// `streams` streams, does not read, in words: "its header lists the track of the audio
    /// stream 1, which cannot be read"; empty where it reads each.
    std::string Unread(std::size_t streams) const;
};

/// Walks the top-level boxes. Bytes after the last box that begin no box, or a box of a type that
/// does not stand at the top of a movie and would run past the end of the file, are trailing data,
/// as taggers and copies leave there, and end the walk; so does padding after the header that
/// states more than is there. A box of another type that lies whole in the file is a writer's
/// own, and is passed over.
MovieLayout ReadMovieLayout(const std::string& path);

/// Where a whole header's sample tables state more entries than their boxes hold, or a run of
/// samples in chunks that its table of chunk offsets does not list, as a forged header does: in
/// words, "its table of sample sizes at byte 1200 states 500000000 samples in 40 bytes"; empty
/// where they hold what they state. FFmpeg refuses such a header, or cannot allocate what it
/// states, and says no more.
std::string DamagedTable(const std::string& path);

/// Of the tracks whose header lists more samples than FFmpeg indexes of their streams, as it
/// stops at a sample whose size is forged, or places them in chunks where they cannot lie: in
/// words, "its table of sample sizes at byte 1200
/// states a sample of 2147483647 bytes, so the video stream 0 lacks its samples from 0.20 s on".
/// An edit list may leave samples out of the index that lie outside the time it shows; those
/// lose nothing.
std::vector<std::string> UnindexedSamples(const std::string& path, const MovieLayout& layout,
                                          std::span<AVStream* const> streams, std::int64_t origin);

/// What the index of a movie's samples says of its media, where its header indexes every sample
/// (FFmpeg's index entries of each stream). Only the streams that may be encoded count: video but
/// a cover, and audio; chapters, time codes and other data may end elsewhere.
struct MovieMedia {
    /// Where the streams' media end, in the file's time (FFmpeg's unit, AV_TIME_BASE) from its
    /// start; 0 where no stream states its length.
    std::int64_t length = 0;
    /// For each stream whose index places samples past the end of the file, the earliest time of
    /// theirs, in words: "the audio stream 1 from 1.84 s on".
    std::vector<std::string> lost;
    /// For each stream, from when its samples end in fill (zeros or 0xFF bytes), as a file made at
    /// its full size and never wholly written leaves the last ones, the first of them from where
    /// its writing stopped: "the audio stream 1 holds only zeros from 1.84 s on". Empty where its
    /// last sample ends in data, or the stream does not count. Of PCM, they may be silence.
    std::vector<std::string> zeroed;

    /// "it lacks the video stream 0 from 1.80 s on, and the audio stream 1 from 1.84 s on"; empty
    /// where it lacks none.
    std::string Said() const;
};

/// `origin` is the file's start time, in FFmpeg's unit.
MovieMedia ReadMovieMedia(const std::string& path, std::span<AVStream* const> streams,
                          std::int64_t origin);

} // namespace zelto::host
