// Reads the packets of a media file, on one thread at a time. Each stream has a reader of its own,
// so that none has to wait for another, however the file interleaves them.
#pragma once

#include "host/avi_chunks.h"
#include "host/ffmpeg.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zelto::host {

struct Failure;
class TrimmedMovie;

/// How a file that is cut short fails, when too little of it is left to read anything. `said` tells
/// what the cut took, where that is known.
Failure CutShort(const std::string& path, const std::string& said = {});

class Reader {
public:
    /// How much of the streams' description a reader learns before it reads for its user. The
    /// header may leave some out, which the first packets tell, decoded.
    enum class Depth { Header, Probed };

    /// Throws Failure for a file that is missing or of no known format. Takes over FFmpeg's log,
    /// and prints none of it.
    explicit Reader(const std::string& path, Depth depth = Depth::Probed);
    /// Learns the rest of the description, for a reader that stopped at the header. Throws
    /// Failure where the file cannot be read.
    void Probe();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::span<AVStream* const> Streams() const { return {m_file->streams, m_file->nb_streams}; }
    /// The picture that a player would show, or null; a cover is none, nor is a stream cut off.
    AVStream* MainVideo() const;
    /// Whether a cut in the file's header has taken the stream's description, or some of it.
    bool CutOff(const AVStream& stream) const { return stream.index >= m_describedStreams; }
    /// What a cut that the header shows has taken, in words; empty if it shows none.
    const std::string& WhatIsCut() const { return m_cutSaid; }
    /// Whether the file is known to be cut short before it is read.
    bool IsShorterThanStated() const { return m_shorterThanStated; }
    /// Of a movie whose header indexes every sample, or an AVI that states no size: where the
    /// stream's last samples hold nothing but fill, zeros or 0xFF bytes, in words; else empty.
    /// Only a decoder that cannot read them tells that they were never written, rather than
    /// silence as PCM codes it, or data that end in such bytes.
    std::string ZerosOf(int stream) const;
    AVRational FrameRateOf(AVStream* stream) const;
    /// 0 if the file does not say.
    REFERENCE_TIME Duration() const;
    /// A stream's time stamp as the time since the start of the file.
    REFERENCE_TIME TimeOf(const AVStream& stream, int64_t stamp) const;

    /// Whether the file is of a format whose header names every stream and, unless the file is
    /// made of fragments, times every packet: MP4 and QuickTime files. Whether a reader that
    /// stopped at the header describes a stream as one that probed does, only the probe tells.
    bool HeaderTimesAll() const;
    /// For a reader that stopped at the header: takes what it could not learn of the file's times
    /// from a reader of the same file that probed. Its reading may have begun on another thread,
    /// so it takes nothing that Read looks at: it reads a movie, whose header states its length
    /// and whose index places each packet within the media.
    void TakeTimesOf(const Reader& probed);

    /// Leaves the other streams unread. Such a reader cannot tell whether the file is as long as it
    /// claims to be.
    void ReadOnly(int stream);
    /// Goes to a point from which `time` can be decoded. A file that cannot seek stays as it is.
    void Seek(REFERENCE_TIME time);
    /// False at the end, or where the file cannot be read any further.
    bool Read(int stream, AVPacket& packet);
    /// Once Read has given false: whether that came before the end of the content.
    bool EndedEarly() const;
    /// Whether Read has given a packet.
    bool GaveAny() const { return m_gaveAny; }
    /// Whether the file held bytes that could not be read, with more that could after them.
    bool PassedOver() const { return m_passedOver; }
    /// Where the file ended early, what Read found of that, in words; empty where it found nothing
    /// to say.
    std::string EndSaid() const;

    /// Of the pictures and sound, what FFmpeg's index places furthest into the file: where the
    /// last entry starts and where the furthest ends, as bytes of the file; -1 where it has none.
    struct Indexed {
        int64_t start = -1;
        int64_t end = -1;
    };

private:
    static void OnLogMessage(void* sender, int level, const char*, va_list);
    void ReadStatement(const std::string& path);
    void ReadMovieStatement(const std::string& path);
    bool LacksStatedFrames() const;
    std::string FillSaid() const;
    /// Of an AVI: what its media lists say of a cut, with fill to the end of the file named.
    void JudgeAvi(const std::string& path);
    bool ShorterThanStatedLength() const;
    /// Of a file that states no length: leaves out of the packet what lies past the media.
    void KeepToMedia(AVPacket& packet) const;
    /// Where Read has met the end, or a failure: what that says of the file.
    void EndReading(int status);
    /// Takes the file for cut short, saying so, unless a cause is already known.
    void Judge(const std::string& cut);
    /// The file's length in bytes, or -1 where it is not known.
    int64_t FileEnd() const;
    /// Whether what the demuxer met where it stopped lies past the end of the file's media: what
    /// its header states is all read, or it states none.
    bool AtEndOfMedia() const;
    /// Runs a step of reading the description, telling a cut ASF file by its failure.
    void Reading(const std::function<void()>& step) const;

    /// Opens the file, or the view of it given.
    void Open(AVIOContext* io);

    std::string m_path;
    // Outlives the file read through it.
    std::unique_ptr<TrimmedMovie> m_trimmed;
    Av<AVFormatContext> m_file;
    bool m_readsAll = true;
    bool m_broken = false;
    bool m_shorterThanStated = false;
    bool m_passedOver = false;
    bool m_gaveAny = false;
    // Whether the demuxer's last read fell short, or it could not read on, at the end of the file.
    bool m_brokenAtEnd = false;
    // Whether the header holds what a writer leaves that cannot go back to it: its sizes and
    // lengths tell nothing.
    bool m_lengthUnstated = false;
    // Where the tags that end the file begin: no packet from there on holds media.
    int64_t m_trailingFrom = INT64_MAX;
    int64_t m_lastPacketEnd = 0; // the furthest byte after a packet read
    bool m_ownBytes = true;      // whether the packets' places are bytes of the file
    // Where the demuxer last said that it could not read the bytes before it, until a packet after
    // them is read; -1 where it has not.
    int64_t m_unreadFrom = -1;
    int64_t m_origin = 0;              // of the file's time, in FFmpeg's unit
    REFERENCE_TIME m_duration = 0;     // 0 where the file does not say
    REFERENCE_TIME m_statedLength = 0; // 0 where the file states none
    REFERENCE_TIME m_furthest = 0;     // in the file's own time
    int m_describedStreams = std::numeric_limits<int>::max();
    std::string m_cutSaid;
    std::string m_endSaid;
    std::optional<AviFill> m_fill;     // where fill to the end of the file cut the media list
    std::vector<std::string> m_zeroed; // by stream, of a movie
    Indexed m_indexed; // by the header and the index, in the formats that judge by them
    // For each stream, how long its header says that it is, and where its packets began and have
    // reached, in the units of its time base; empty where the header does not count them. Those
    // units are AVI's chunks, each picture taking one at least. The stamps begin where the header
    // says the stream starts, which need not be 0.
    std::vector<int64_t> m_statedLengths;
    std::vector<int64_t> m_firstStamps;
    std::vector<int64_t> m_reachedEnds;
    std::vector<int64_t> m_lastStarts; // of an AVI that states no size: of each stream's packets
};

} // namespace zelto::host
