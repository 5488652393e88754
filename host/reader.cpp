#include "host/reader.h"

#include "baseclasses/media_type.h"
#include "host/asf_header.h"
#include "host/avi_chunks.h"
#include "host/failure.h"
#include "host/fill.h"
#include "host/matroska_header.h"
#include "host/movie_header.h"
#include "host/sized_file.h"
#include "host/stated_size.h"
#include "host/trimmed_movie.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace zelto::host {
namespace {

constexpr AVRational kFileTimeBase{1, AV_TIME_BASE};
// FFmpeg's name for its reader of MP4 and QuickTime files, whose headers hold each sample's time.
constexpr std::string_view kMovieFormat = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr std::string_view kMatroskaFormat = "matroska,webm";

Reader::Indexed FurthestIndexed(std::span<AVStream* const> streams)
{
    Reader::Indexed furthest;
    for (AVStream* stream : streams) {
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        for (int i = 0, count = avformat_index_get_entries_count(stream); i < count; ++i) {
            const AVIndexEntry& entry = *avformat_index_get_entry(stream, i);
            furthest.start = std::max(furthest.start, entry.pos);
            furthest.end = std::max(furthest.end, av_sat_add64(entry.pos, entry.size));
        }
    }
    return furthest;
}

} // namespace

Failure CutShort(const std::string& path, const std::string& said)
{
    return Failure("cannot read " + path + (said.empty() ? "" : " (" + said + ")") +
                       ", as it is cut short",
                   VFW_E_FILE_TOO_SHORT);
}

Reader::Reader(const std::string& path, Depth depth) : m_path(path)
{
    av_log_set_callback(OnLogMessage);
    Reading([&] {
        try {
            Open(nullptr);
        } catch (const Failure&) {
            // FFmpeg refuses a movie whose header a cut ran through within a track, though the
            // tracks before it are whole; seen without the cut one, they can be read.
            const MovieLayout movie = ReadMovieLayout(path);
            if (!TrimmedMovie::Fits(movie))
                throw;
            m_trimmed = std::make_unique<TrimmedMovie>(path, movie);
            Open(m_trimmed->Io());
        }
    });
    if (depth == Depth::Probed)
        Probe();
}

Reader::~Reader() = default;

std::string Reader::ZerosOf(int stream) const
{
    if (m_fill && m_fill->stream == stream)
        return FillSaid();
    return std::cmp_less(stream, m_zeroed.size()) ? m_zeroed[std::size_t(stream)] : "";
}

void Reader::Open(AVIOContext* io)
{
    AVFormatContext* file = avformat_alloc_context();
    if (!file)
        throw std::bad_alloc();
    file->pb = io;
    // Without the prefix, a name with a colon in it would choose a protocol.
    CheckAv(avformat_open_input(&file, ("file:" + m_path).c_str(), nullptr, nullptr),
            "cannot read " + m_path);
    m_file.reset(file);
    // A manifest's packets lie in other files: where its reader stands, at its end once it has
    // read it, tells nothing of them.
    m_ownBytes = !(file->iformat->flags & AVFMT_NO_BYTE_SEEK);
    file->opaque = this;
    // What the header and the index place, before the packets read add their own places.
    if (const std::string_view format = file->iformat->name;
        format == "avi" || format == kMatroskaFormat)
        m_indexed = FurthestIndexed(Streams());
}

void Reader::Probe()
{
    Reading([&] {
        CheckAv(avformat_find_stream_info(m_file.get(), nullptr), "cannot read " + m_path);
    });
    m_origin = m_file->start_time != AV_NOPTS_VALUE ? m_file->start_time : 0;
    // A forged header may state a length that our unit cannot hold, for which FFmpeg's rescaling
    // gives INT64_MIN: that states nothing.
    m_duration =
        m_file->duration > 0
            ? std::max<REFERENCE_TIME>(av_rescale_q(m_file->duration, kFileTimeBase, kTimeUnit), 0)
            : 0;
    ReadStatement(m_path);
}

void Reader::Reading(const std::function<void()>& step) const
{
    try {
        step();
    } catch (const Failure&) {
        // An ASF header that outlived the rest still says how large the file was, an AVI's or a
        // WAV's first chunk how large it is, and a movie's boxes and a Matroska file's elements how
        // large each of them is.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(ToPath(FromUtf8(m_path)), error);
        // As a recording leaves it that was killed before it wrote anything.
        if (!error && size == 0)
            throw CutShort(m_path, "it is empty");
        if (const AsfStatement asf = ReadAsfStatement(m_path); !error && asf.IsCut(size))
            throw CutShort(m_path, asf.Said());
        if (RiffEndsEarly(m_path))
            throw CutShort(m_path, "its header ends before its media");
        if (const MovieLayout movie = ReadMovieLayout(m_path); movie.cut != MovieLayout::Cut::None)
            throw CutShort(m_path, movie.Said());
        if (const std::string matroska = MatroskaEndsEarly(m_path); !matroska.empty())
            throw CutShort(m_path, matroska);
        // FFmpeg refuses a table that states more than its box holds, or fails to allocate what
        // it states, and names neither the table nor the damage.
        if (const std::string table = DamagedTable(m_path); !table.empty())
            throw Failure("cannot read " + m_path + ", as its header is damaged: " + table,
                          VFW_E_INVALID_FILE_FORMAT);
        throw;
    }
}

bool Reader::HeaderTimesAll() const
{
    return m_file->iformat->name == kMovieFormat && !(m_file->ctx_flags & AVFMTCTX_NOHEADER);
}

void Reader::TakeTimesOf(const Reader& probed)
{
    m_origin = probed.m_origin;
    m_duration = probed.m_duration;
    m_statedLength = probed.m_statedLength;
    m_shorterThanStated = probed.m_shorterThanStated;
    m_describedStreams = probed.m_describedStreams;
    m_cutSaid = probed.m_cutSaid;
    m_zeroed = probed.m_zeroed;
    m_statedLengths = probed.m_statedLengths;
    m_firstStamps.assign(m_statedLengths.size(), INT64_MAX);
    m_reachedEnds.assign(m_statedLengths.size(), 0);
}

// What the header says of the whole file, in the formats where FFmpeg's duration does not tell.
void Reader::ReadStatement(const std::string& path)
{
    const std::string_view format = m_file->iformat->name;
    if (m_ownBytes)
        m_trailingFrom = static_cast<int64_t>(TrailingTagsFrom(path));
    const SizeStatement size = ReadSizeStatement(path);
    // An FLV file written into a pipe states no length, and GStreamer's flvmux states a day until
    // it goes back to give it, which a recording that was killed never does.
    constexpr int64_t kFlvmuxLength = int64_t{86'400} * AV_TIME_BASE;
    const bool flvUnstated =
        format == "flv" && (m_file->duration == kFlvmuxLength ||
                            m_file->duration_estimation_method != AVFMT_DURATION_FROM_STREAM);
    if (size.kind == SizeStatement::Kind::Unstated || flvUnstated) {
        // A writer that did not go back to its header left guesses for its lengths there, and so
        // for the length that FFmpeg makes of them; one made of the file's size stands. What can
        // be read of it is all that it holds, its last read, short, included. FFmpeg passes over an
        // AVI chunk that a cut ran through without a word; the file's end in mid-chunk, or before
        // any chunk, tells it.
        m_lengthUnstated = true;
        if (format == "avi" || m_file->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
            m_duration = 0;
        if (format == "avi")
            JudgeAvi(path);
        else if (format == "flv")
            Judge(FlvEndsWithinTag(path, uint64_t(std::min(m_trailingFrom, FileEnd()))));
        return;
    }
    if (const int64_t end = FileEnd();
        size.mediaEnd > 0 && end >= 0 && size.mediaEnd > uint64_t(end))
        Judge(EndsBeforeStated(uint64_t(end), size.mediaEnd));
    if (format == "asf" || format == "asf_o") {
        const AsfStatement asf = ReadAsfStatement(path);
        m_statedLength = asf.length;
        const int64_t end = FileEnd();
        m_shorterThanStated = end >= 0 && asf.IsCut(static_cast<uint64_t>(end));
        m_cutSaid = !asf.Said().empty() || !m_shorterThanStated || end >= int64_t(asf.bytes)
                        ? asf.Said()
                        : EndsBeforeStated(uint64_t(end), asf.bytes);
    } else if (format == "flv") {
        Judge(FlvEndsWithinTag(path, uint64_t(std::min(m_trailingFrom, FileEnd()))));
    } else if (format == kMovieFormat) {
        ReadMovieStatement(path);
        return;
    } else if (format == kMatroskaFormat) {
        // Cues that come before the media are read with the header.
        m_cutSaid = MatroskaIndexLost(
            path, m_indexed.start >= 0 ? std::optional<uint64_t>(m_indexed.start) : std::nullopt);
        m_shorterThanStated = !m_cutSaid.empty();
    } else if (format == "avi") {
        // Each stream header counts the stream's frames, in the units of its time base. Those of
        // sound are not to be trusted: FFmpeg's own files state some tenths of a second more sound
        // than they hold when their pictures are reordered. The media lists state their size,
        // which tells a cut that takes sound alone.
        JudgeAvi(path);
        // Where the index lies whole, FFmpeg has taken every sample's place from it.
        if (m_indexed.end > FileEnd() && !m_shorterThanStated)
            Judge("its index places samples past the end of the file");
        m_statedLengths.assign(Streams().size(), 0);
        m_firstStamps.assign(Streams().size(), INT64_MAX);
        m_reachedEnds.assign(Streams().size(), 0);
        for (const AVStream* stream : Streams()) {
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                m_statedLengths[stream->index] = std::max<int64_t>(stream->nb_frames, 0);
        }
    }
    // A manifest states how long its presentation is, which FFmpeg times from the first segment
    // that it reads: it may pass over the first few without a word.
    if (!m_ownBytes && Duration() > 0)
        m_statedLength = av_sat_add64(av_rescale_q(m_origin, kFileTimeBase, kTimeUnit), Duration());
    if (m_file->duration_estimation_method == AVFMT_DURATION_FROM_STREAM)
        m_statedLength = std::max(m_statedLength, Duration());
}

void Reader::Judge(const std::string& cut)
{
    if (cut.empty() || m_shorterThanStated)
        return;
    m_shorterThanStated = true;
    m_cutSaid = cut;
}

int64_t Reader::FileEnd() const
{
    return m_file->pb ? avio_size(m_file->pb) : -1;
}

// FFmpeg reads what a cut has left of a movie's header without a word, and takes no box that runs
// past the end of the file, nor a sample that its index places there, for a cut. Where the header
// indexes every sample, a file is cut short where the header itself is, or where a sample of the
// streams that may be encoded lies past its end; its length is theirs, not that of chapters that
// end after them. A fragmented file's index grows as its fragments are read, and its length is
// held against what was read.
void Reader::ReadMovieStatement(const std::string& path)
{
    const MovieLayout movie = ReadMovieLayout(path);
    using Cut = MovieLayout::Cut;
    // Without the header there is nothing to read, nor is there without the media before it.
    if (movie.cut == Cut::NoHeader || movie.cut == Cut::NoFragment ||
        (movie.cut == Cut::InHeader && !movie.mediaFirst))
        throw CutShort(path, movie.Said());
    const MovieMedia media = ReadMovieMedia(path, Streams(), m_origin);
    // FFmpeg reads no track after one whose boxes it cannot make sense of, and says nothing.
    std::string unread = movie.Unread(Streams().size());
    // Nor does it say where it stops indexing a track at a sample whose size is forged.
    for (const std::string& track : UnindexedSamples(path, movie, Streams(), m_origin))
        unread += (unread.empty() ? "" : ", and ") + track;
    m_shorterThanStated |= movie.cut == Cut::InHeader || movie.cut == Cut::InTrailingBox ||
                           (movie.fragmented && movie.cut == Cut::InMedia) || !media.lost.empty() ||
                           !unread.empty();
    m_cutSaid = !movie.Said().empty() ? movie.Said() : !unread.empty() ? unread : media.Said();
    if (movie.cut == Cut::InHeader)
        m_describedStreams = movie.wholeTracks;
    m_zeroed = media.zeroed;
    if (const REFERENCE_TIME length = av_rescale_q(media.length, kFileTimeBase, kTimeUnit);
        length > 0)
        m_duration = m_duration > 0 ? std::min(m_duration, length) : length;
    m_statedLength = movie.fragmented ? m_duration : 0;
}

// Some demuxers, Matroska's among them, tell only the log that a file ends in mid-packet, or that
// they pass over bytes that they cannot read, looking for more that they can.
void Reader::OnLogMessage(void* sender, int level, const char*, va_list)
{
    if (level > AV_LOG_ERROR || !sender ||
        *static_cast<const AVClass**>(sender) != avformat_get_class())
        return;
    const auto* file = static_cast<AVFormatContext*>(sender);
    if (!file->iformat || !file->opaque || !file->pb)
        return;
    auto* reader = static_cast<Reader*>(file->opaque);
    if (!reader->m_ownBytes)
        return;
    reader->m_brokenAtEnd |= file->pb->eof_reached != 0;
    reader->m_unreadFrom = std::max<int64_t>(avio_tell(file->pb), 0);
}

AVStream* Reader::MainVideo() const
{
    const auto shown = [&](const AVStream& stream) {
        return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
               !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && !CutOff(stream);
    };
    const int index = av_find_best_stream(m_file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0 && CutOff(*Streams()[index])) {
        const auto whole =
            std::ranges::find_if(Streams(), [&](const AVStream* other) { return shown(*other); });
        return whole != Streams().end() ? *whole : nullptr;
    }
    return index >= 0 && shown(*Streams()[index]) ? Streams()[index] : nullptr;
}

AVRational Reader::FrameRateOf(AVStream* stream) const
{
    constexpr AVRational kUsualRate{25, 1};
    const AVRational rate = av_guess_frame_rate(m_file.get(), stream, nullptr);
    return rate.num > 0 && rate.den > 0 ? rate : kUsualRate;
}

REFERENCE_TIME Reader::Duration() const
{
    return m_duration;
}

REFERENCE_TIME Reader::TimeOf(const AVStream& stream, int64_t stamp) const
{
    return av_sat_sub64(av_rescale_q(stamp, stream.time_base, kTimeUnit),
                        av_rescale_q(m_origin, kFileTimeBase, kTimeUnit));
}

void Reader::ReadOnly(int stream)
{
    m_readsAll = false;
    for (AVStream* other : Streams())
        other->discard = other->index == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

void Reader::Seek(REFERENCE_TIME time)
{
    m_unreadFrom = -1;
    const int64_t target = av_sat_add64(m_origin, av_rescale_q(time, kTimeUnit, kFileTimeBase));
    avformat_seek_file(m_file.get(), -1, INT64_MIN, target, target, 0);
}

bool Reader::Read(int stream, AVPacket& packet)
{
    for (;;) {
        av_packet_unref(&packet);
        if (const int status = av_read_frame(m_file.get(), &packet); status < 0) {
            EndReading(status);
            return false;
        }
        // A packet from before the damage may have waited in FFmpeg's buffer since the probe.
        if (m_unreadFrom >= 0 && (packet.pos < 0 || packet.pos >= m_unreadFrom)) {
            m_passedOver = true;
            m_unreadFrom = -1;
        }
        // What a demuxer makes of the tags after the media is none of them.
        if (packet.pos >= m_trailingFrom)
            continue;
        if (m_lengthUnstated)
            KeepToMedia(packet);
        m_brokenAtEnd |=
            packet.flags & AV_PKT_FLAG_CORRUPT && m_file->pb && m_file->pb->eof_reached;
        if (packet.pos >= 0)
            m_lastPacketEnd = std::max(m_lastPacketEnd, av_sat_add64(packet.pos, packet.size));
        if (const int64_t stamp = std::max(packet.pts, packet.dts); stamp != AV_NOPTS_VALUE) {
            const int64_t end = av_sat_add64(stamp, packet.duration);
            m_furthest = std::max<REFERENCE_TIME>(
                m_furthest,
                av_rescale_q(end, Streams()[packet.stream_index]->time_base, kTimeUnit));
            if (std::cmp_less(packet.stream_index, m_reachedEnds.size())) {
                const auto index = std::size_t(packet.stream_index);
                m_firstStamps[index] = std::min(m_firstStamps[index], stamp);
                m_reachedEnds[index] =
                    std::max(m_reachedEnds[index], std::max(end, av_sat_add64(stamp, 1)));
                if (index < m_lastStarts.size())
                    m_lastStarts[index] = std::max(m_lastStarts[index], stamp);
            }
        }
        if (packet.stream_index == stream) {
            m_gaveAny = true;
            return true;
        }
    }
}

// A demuxer of sound that states no length reads on into the tags after it, and its last read
// may end within a sample.
void Reader::KeepToMedia(AVPacket& packet) const
{
    const AVCodecParameters& format = *Streams()[packet.stream_index]->codecpar;
    int64_t size = packet.size;
    if (packet.pos >= 0 && m_trailingFrom - packet.pos < size)
        size = m_trailingFrom - packet.pos;
    if (format.block_align > 0 && av_get_bits_per_sample(format.codec_id) > 0)
        size -= size % format.block_align;
    if (size < packet.size)
        av_shrink_packet(&packet, static_cast<int>(size));
}

void Reader::EndReading(int status)
{
    const int64_t fileEnd = FileEnd();
    // What the demuxer could not read runs to the end of the file, as a cut leaves it, unless it
    // is no more than padding after a whole file.
    const bool unreadTail = m_readsAll && m_unreadFrom >= 0 && !AtEndOfMedia() &&
                            !(m_file->iformat->name == kMatroskaFormat &&
                              MatroskaPaddedFrom(m_path, uint64_t(m_unreadFrom)));
    const bool cutInMedia = m_brokenAtEnd && !AtEndOfMedia();
    if (unreadTail && (fileEnd < 0 || m_unreadFrom < fileEnd))
        m_endSaid = "nothing can be read from byte " + std::to_string(m_unreadFrom) + " to its end";
    else if ((unreadTail || cutInMedia) && fileEnd >= 0)
        m_endSaid = "it ends at byte " + std::to_string(fileEnd) + ", within its media";
    if (m_readsAll && m_fill && m_fill->certain)
        m_endSaid = FillSaid();
    m_broken |=
        status != AVERROR_EOF || (m_file->pb && m_file->pb->error < 0) || unreadTail || cutInMedia;
}

// Fill that runs to the end of the file from within a chunk is named once the file is read: the
// stream of that chunk, and from when it lacks its media.
void Reader::JudgeAvi(const std::string& path)
{
    AviFill fill;
    const std::string said = AviMediaEndEarly(path, &fill);
    if (fill.fill.empty()) {
        Judge(said);
        return;
    }
    const bool pictures =
        fill.stream && *fill.stream < int(Streams().size()) &&
        Streams()[std::size_t(*fill.stream)]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    fill.certain |= !said.empty() || fill.TakesData(pictures);
    m_shorterThanStated |= fill.certain;
    m_fill = fill;
    m_firstStamps.assign(Streams().size(), INT64_MAX);
    m_reachedEnds.assign(Streams().size(), 0);
    m_lastStarts.assign(Streams().size(), 0);
}

// A length that the header states and the packets reach leaves nothing of the media after them,
// whatever bytes follow; but zeros or 0xFF that run to the end from within the last packet were
// written over it, as a file allocated ahead and never wholly written leaves it. A Matroska file
// is never read past a segment that states its size, and FFmpeg makes a length of the packets of
// one written live, which states none: its padding is judged on its own.
bool Reader::AtEndOfMedia() const
{
    constexpr REFERENCE_TIME kRounding = kUnitsPerSecond / 1000;
    const auto filledFromLastPacket = [&] {
        SizedFile file(m_path);
        return FillToTheEnd(file, uint64_t(std::max<int64_t>(m_lastPacketEnd - 1, 0))).has_value();
    };
    return m_lengthUnstated ||
           (m_readsAll && m_statedLength > 0 && m_furthest >= m_statedLength - kRounding &&
            m_file->iformat->name != kMatroskaFormat && !(m_ownBytes && filledFromLastPacket()));
}

// "it lacks the audio stream 1 from 1.20 s on, and holds only zeros from byte 5120 to its end",
// where the stream reached 1.20 s as it was read.
std::string Reader::FillSaid() const
{
    const std::string tail =
        "only " + m_fill->fill + " from byte " + std::to_string(m_fill->from) + " to its end";
    const std::optional<int> stream = m_fill->stream;
    if (!stream || *stream >= int(Streams().size()) ||
        std::cmp_greater_equal(*stream, m_reachedEnds.size()))
        return "it holds " + tail;
    const AVStream& lost = *Streams()[*stream];
    const AVMediaType type = lost.codecpar->codec_type;
    const std::string kind = type == AVMEDIA_TYPE_VIDEO   ? "the video stream "
                             : type == AVMEDIA_TYPE_AUDIO ? "the audio stream "
                                                          : "stream ";
    const auto index = std::size_t(*stream);
    // Where the fill took some of a chunk's data, the stream's last packet read is that chunk.
    const bool data = m_fill->from >= m_fill->dataAt;
    const int64_t stamp = data ? m_lastStarts[index] : m_reachedEnds[index];
    const REFERENCE_TIME from = m_firstStamps[index] == INT64_MAX ? 0 : TimeOf(lost, stamp);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s",
                  double(std::max<REFERENCE_TIME>(from, 0)) / double(kUnitsPerSecond));
    return "it lacks " + kind + std::to_string(*stream) + " from " + seconds + " on, and holds " +
           tail;
}

// Many formats take a cut for their end; only what their header states gives it away.
bool Reader::EndedEarly() const
{
    return m_broken || m_shorterThanStated || ShorterThanStatedLength() ||
           (m_readsAll && LacksStatedFrames());
}

bool Reader::ShorterThanStatedLength() const
{
    constexpr REFERENCE_TIME kSlack = kUnitsPerSecond / 2;
    return m_readsAll && m_furthest > 0 && m_furthest < m_statedLength - kSlack;
}

std::string Reader::EndSaid() const
{
    if (!m_endSaid.empty() || !ShorterThanStatedLength() || FileEnd() < 0)
        return m_endSaid;
    const auto seconds = [](REFERENCE_TIME time) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(time) / kUnitsPerSecond);
        return std::string(text);
    };
    // A manifest's own bytes hold none of its media.
    if (const REFERENCE_TIME origin = av_rescale_q(m_origin, kFileTimeBase, kTimeUnit); !m_ownBytes)
        return "its segments give " + seconds(m_furthest - origin) + " s, from " + seconds(origin) +
               " s on, of the " + seconds(Duration()) + " s that it states";
    return "it ends at byte " + std::to_string(FileEnd()) + ", after " + seconds(m_furthest) +
           " s of the " + seconds(m_statedLength) + " s that its header states";
}

// A header that counts each stream's frames exactly tells even one that is missing. Where the
// packets fall short of the count, the chunks that FFmpeg passes over, being empty, may make up
// the rest.
bool Reader::LacksStatedFrames() const
{
    // The index is the quicker count; the media lists decide where it lists fewer chunks.
    for (const ChunkSource source : {ChunkSource::Index, ChunkSource::Media}) {
        std::optional<std::vector<int64_t>> chunks;
        bool lacks = false;
        for (std::size_t stream = 0; stream < m_statedLengths.size() && !lacks; ++stream) {
            const int64_t first = m_firstStamps[stream] == INT64_MAX ? 0 : m_firstStamps[stream];
            if (av_sat_sub64(m_reachedEnds[stream], first) >= m_statedLengths[stream])
                continue;
            if (!chunks)
                chunks = CountAviChunks(m_path, source);
            lacks = stream >= chunks->size() || (*chunks)[stream] < m_statedLengths[stream];
        }
        if (!lacks)
            return false;
    }
    return true;
}

} // namespace zelto::host
