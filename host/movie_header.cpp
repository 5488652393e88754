#include "host/movie_header.h"

#include "host/ffmpeg.h"
#include "host/fill.h"
#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

namespace zelto::host {
namespace {

constexpr std::uint64_t kBoxHeaderSize = 8;       // a 32-bit size and a type
constexpr std::uint64_t kLargeBoxHeaderSize = 16; // and then a 64-bit size
constexpr std::uint32_t kLargeSize = 1;
constexpr std::uint64_t kToTheEnd = 0;
constexpr std::uint64_t kNoParent = std::numeric_limits<std::uint64_t>::max();
// Where a handler box keeps its type: after its version, flags and a predefined word.
constexpr std::uint64_t kHandlerTypeAt = 8;
// What a movie starts with (ISO/IEC 14496-12, and QuickTime files, which may lack a file type).
// A file that starts with a fragment is a segment whose header lives elsewhere, not a cut movie.
constexpr std::string_view kFirstBoxes[] = {"ftyp", "moov", "mdat", "wide",
                                            "free", "skip", "pnot", "uuid"};
// What stands at the top of a movie: the boxes of ISO/IEC 14496-12 that may (its own, and those of
// its segments and of their index), and QuickTime's. Bytes after the last box that begin none of
// these, as an ID3v1 or APEv2 tag, text, or the zeros or 0xFF bytes of a copy that was padded, are
// no box of the format but trailing data, where they would run past the end of the file as a box.
constexpr std::string_view kTopLevelBoxes[] = {
    "ftyp", "styp", "etyp", "otyp", "pdin", "moov", "moof", "mfra", "mdat",
    "imda", "free", "skip", "meta", "meco", "bloc", "sidx", "ssix", "prft",
    "emsg", "uuid", "wide", "pnot", "PICT", "udta", "junk", "jP  "};
constexpr std::string_view kPadding[] = {"free", "skip"};
// Brands of still images (ISO/IEC 23008-12), which have no movie header and need none.
constexpr std::string_view kImageBrands[] = {"mif1", "mif2", "heic", "heix", "heif", "avif"};
constexpr std::uint64_t kBrandSize = 4;
constexpr std::uint64_t kMostBrands = 64;

std::uint64_t BigEndian(std::span<const char> bytes)
{
    std::uint64_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
}

bool IsBoxType(std::string_view type)
{
    return std::ranges::all_of(type, [](char c) { return c >= ' ' && c <= '~'; });
}

bool IsOneOf(std::string_view type, std::span<const std::string_view> types)
{
    return std::ranges::find(types, type) != types.end();
}

struct Box {
    std::string type;
    std::uint64_t at = 0;
    std::uint64_t headerSize = kBoxHeaderSize;
    std::uint64_t size = 0; // header included

    std::uint64_t Body() const { return at + headerSize; }
    // A size as large as 2^64 - 1 runs past the end of any file, and does not wrap around to
    // before the box.
    std::uint64_t End() const
    {
        return size > std::numeric_limits<std::uint64_t>::max() - at
                   ? std::numeric_limits<std::uint64_t>::max()
                   : at + size;
    }
};

enum class Fit { Whole, PastTheEnd, Invalid };

// The tables of a track's samples that count their entries (ISO/IEC 14496-12, 8.6 and 8.7): where
// the count stands in the box's body, and how large an entry is. Those of sample sizes may give
// one size for all, or entries of another width.
struct TableKind {
    std::string_view type;
    std::uint64_t countAt;
    std::uint64_t entryBytes;
    std::string words;
    std::string entries;
};

const TableKind kTables[] = {
    {"stts", 4, 8, "its table of sample times", "entries"},
    {"ctts", 4, 8, "its table of composition offsets", "entries"},
    {"stss", 4, 4, "its table of key samples", "entries"},
    {"stsc", 4, 12, "its table of samples per chunk", "entries"},
    {"stco", 4, 4, "its table of chunk offsets", "chunks"},
    {"co64", 4, 8, "its table of chunk offsets", "chunks"},
    {"stsz", 8, 4, "its table of sample sizes", "samples"},
    {"stz2", 8, 0, "its table of sample sizes", "samples"},
};

struct TableStatement {
    const TableKind* kind = nullptr;
    std::uint64_t count = 0;
    std::uint64_t at = 0;
    std::uint64_t entriesAt = 0;
    std::uint64_t room = 0;      // bytes from the first entry to the box's end
    std::uint32_t entryBits = 0; // 0 where the table lists no entries
    std::uint32_t fixedSize = 0;
};

class BoxReader {
public:
    explicit BoxReader(const std::string& path) : m_file(path) {}

    bool IsOpen() const { return m_file.in.is_open(); }
    std::uint64_t Length() const { return m_file.length; }

    // The box at `at` of a parent that ends at `end`. One of size 0 runs to the end of its parent.
    Fit Read(std::uint64_t at, std::uint64_t end, Box& box)
    {
        const std::uint64_t last = std::min(end, m_file.length);
        if (at >= last || last - at < kBoxHeaderSize)
            return end > m_file.length ? Fit::PastTheEnd : Fit::Invalid;
        std::array<char, kLargeBoxHeaderSize> header{};
        const auto wanted = static_cast<std::streamsize>(std::min(last - at, kLargeBoxHeaderSize));
        if (!m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(header.data(), wanted))
            return Fit::Invalid;
        box.type.assign(header.data() + 4, 4);
        box.at = at;
        if (!IsBoxType(box.type))
            return Fit::Invalid;
        std::uint64_t size = BigEndian(std::span(header).first(4));
        box.headerSize = kBoxHeaderSize;
        if (size == kLargeSize) {
            if (last - at < kLargeBoxHeaderSize)
                return end > m_file.length ? Fit::PastTheEnd : Fit::Invalid;
            box.headerSize = kLargeBoxHeaderSize;
            size = BigEndian(std::span(header).subspan(8));
        }
        const std::uint64_t parentEnd = end == kNoParent ? m_file.length : end;
        box.size = size == kToTheEnd ? parentEnd - at : size;
        if (box.size < box.headerSize || (end != kNoParent && box.size > end - at))
            return Fit::Invalid;
        return box.size > m_file.length - at ? Fit::PastTheEnd : Fit::Whole;
    }

    // The first child of that type, though it may run past the end of the file.
    std::optional<Box> Child(const Box& parent, std::string_view type)
    {
        for (std::uint64_t at = parent.Body(); at < parent.End();) {
            Box box;
            const Fit fit = Read(at, parent.End(), box);
            if (fit != Fit::Invalid && box.type == type)
                return box;
            if (fit != Fit::Whole)
                return {};
            at = box.End();
        }
        return {};
    }

    // Whether a file type box names a still image among its brands.
    bool NamesImage(const Box& fileType)
    {
        const std::uint64_t end = std::min(
            {fileType.End(), m_file.length, fileType.Body() + (kMostBrands + 2) * kBrandSize});
        std::string brands(std::size_t(end > fileType.Body() ? end - fileType.Body() : 0), '\0');
        if (!m_file.in.seekg(static_cast<std::streamoff>(fileType.Body())) ||
            !m_file.in.read(brands.data(), static_cast<std::streamsize>(brands.size())))
            return false;
        // The major brand, then a minor version, then the compatible brands.
        for (std::uint64_t at = 0; at + kBrandSize <= brands.size(); at += kBrandSize) {
            if (at != kBrandSize &&
                std::ranges::find(kImageBrands, brands.substr(at, kBrandSize)) !=
                    std::end(kImageBrands))
                return true;
        }
        return false;
    }

    // A track's handler type, where the cut has left it.
    std::string HandlerOf(const Box& track)
    {
        const std::optional<Box> media = Child(track, "mdia");
        const std::optional<Box> handler = media ? Child(*media, "hdlr") : std::nullopt;
        std::string type(4, '\0');
        if (!handler || handler->Body() + kHandlerTypeAt + type.size() > m_file.length ||
            !m_file.in.seekg(static_cast<std::streamoff>(handler->Body() + kHandlerTypeAt)) ||
            !m_file.in.read(type.data(), static_cast<std::streamsize>(type.size())))
            return {};
        return type;
    }

    // Where a header that is whole in size turns to fill that runs to the end of the file, as a
    // file made at its full size whose header was never wholly written leaves it. Fewer bytes than
    // a box's header may be a value's own.
    std::optional<FillRun> FillIn(const Box& movie)
    {
        const std::optional<FillRun> fill = FillRunBefore(m_file, movie.End(), movie.Body());
        if (!fill || m_file.length - fill->from < kBoxHeaderSize ||
            !RunsToTheEnd(m_file, *fill, movie.End()))
            return {};
        return fill;
    }

    // The tracks of a whole header, in its order.
    std::vector<Box> Tracks(const Box& movie)
    {
        std::vector<Box> tracks;
        Box box;
        for (std::uint64_t at = movie.Body();
             at < movie.End() && Read(at, movie.End(), box) == Fit::Whole; at = box.End()) {
            if (box.type == "trak")
                tracks.push_back(box);
        }
        return tracks;
    }

    // A big-endian number of `bytes` bytes at `at`, where the file holds it.
    std::optional<std::uint64_t> Number(std::uint64_t at, std::uint64_t bytes)
    {
        std::array<char, 8> value{};
        if (bytes > value.size() || at > m_file.length || m_file.length - at < bytes ||
            !m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(value.data(), static_cast<std::streamsize>(bytes)))
            return {};
        return BigEndian(std::span(value).first(bytes));
    }

    std::optional<Box> SampleTable(const Box& track)
    {
        std::optional<Box> box = Child(track, "mdia");
        for (const char* type : {"minf", "stbl"})
            box = box ? Child(*box, type) : std::nullopt;
        return box;
    }

    // What a table of a track's sample table states: its count, and how many bytes it has for
    // the entries; nullopt where it is no table of entries, or the file does not hold its count.
    std::optional<TableStatement> Statement(const Box& table)
    {
        const auto kind = std::ranges::find(kTables, table.type, &TableKind::type);
        if (kind == std::end(kTables))
            return {};
        const std::optional<std::uint64_t> count = Number(table.Body() + kind->countAt, 4);
        if (!count)
            return {};
        TableStatement statement{.kind = &*kind, .count = *count};
        statement.entriesAt = table.Body() + kind->countAt + 4;
        statement.room = table.End() > statement.entriesAt ? table.End() - statement.entriesAt : 0;
        statement.entryBits = kind->entryBytes * 8;
        if (table.type == "stsz") {
            statement.fixedSize = std::uint32_t(Number(table.Body() + 4, 4).value_or(0));
            statement.entryBits = statement.fixedSize != 0 ? 0 : 32;
        } else if (table.type == "stz2") {
            statement.entryBits = std::uint32_t(Number(table.Body() + 7, 1).value_or(0));
        }
        return statement;
    }

    // The table of a track's sample sizes.
    MovieLayout::SampleSizes SizesOf(const Box& track)
    {
        const std::optional<Box> table = SampleTable(track);
        for (const char* type : {"stsz", "stz2"}) {
            const std::optional<Box> sizes = table ? Child(*table, type) : std::nullopt;
            if (const std::optional<TableStatement> statement =
                    sizes ? Statement(*sizes) : std::nullopt)
                return {sizes->type, sizes->at, statement->count, statement->fixedSize,
                        statement->entryBits};
        }
        return {};
    }

    // Where a track's runs of samples in chunks place all that its sizes list before its last
    // chunk, as a forged count of samples in a chunk does, so that FFmpeg looks for samples in
    // bytes of other chunks: in words; else empty.
    std::string Overrun(const Box& track, std::uint64_t samples)
    {
        const std::optional<Box> table = SampleTable(track);
        std::optional<Box> runs = table ? Child(*table, "stsc") : std::nullopt;
        std::optional<Box> offsets = table ? Child(*table, "stco") : std::nullopt;
        offsets = offsets || !table ? offsets : Child(*table, "co64");
        const std::optional<TableStatement> stated = runs ? Statement(*runs) : std::nullopt;
        const std::optional<TableStatement> chunks = offsets ? Statement(*offsets) : std::nullopt;
        if (!stated || !chunks || stated->count == 0 ||
            stated->count > stated->room / stated->kind->entryBytes)
            return {};
        const TableStatement* statement = &*stated;
        std::vector<char> entries(std::size_t(statement->count * statement->kind->entryBytes));
        if (!m_file.in.seekg(static_cast<std::streamoff>(statement->entriesAt)) ||
            !m_file.in.read(entries.data(), static_cast<std::streamsize>(entries.size())))
            return {};
        const auto field = [&](std::uint64_t entry, std::uint64_t at) {
            return BigEndian(std::span(entries).subspan(
                std::size_t(entry * statement->kind->entryBytes + at), 4));
        };
        // Each run lasts to the next one's first chunk; the last to the last chunk, which is left
        // out of the sum.
        std::uint64_t placed = 0;
        for (std::uint64_t entry = 0; entry < statement->count; ++entry) {
            const std::uint64_t first = field(entry, 0);
            const std::uint64_t end =
                entry + 1 < statement->count ? field(entry + 1, 0) : chunks->count;
            if (first == 0 || end < first)
                return {};
            // Neither factor exceeds 2^32, so their product cannot wrap.
            placed = std::min(placed + (end - first) * field(entry, 4), samples);
        }
        if (placed < samples)
            return {};
        return statement->kind->words + " (stsc) at byte " + std::to_string(runs->at) +
               " places all " + std::to_string(samples) +
               " samples that its table of sample sizes lists before its last chunk";
    }

    // The size of sample `index` that a table of sample sizes lists.
    std::optional<std::uint64_t> SizeOf(const MovieLayout::SampleSizes& sizes, std::uint64_t index)
    {
        Box table;
        if (sizes.fixedSize != 0 || sizes.fieldBits != 32 ||
            Read(sizes.at, kNoParent, table) == Fit::Invalid)
            return {};
        const std::optional<TableStatement> statement = Statement(table);
        return statement ? Number(statement->entriesAt + index * 4, 4) : std::nullopt;
    }

    // The first table of a track whose count its box cannot hold, or whose runs of samples begin
    // in a chunk that its offsets do not list, in words.
    std::string DamageIn(const Box& track)
    {
        const std::optional<Box> table = SampleTable(track);
        if (!table)
            return {};
        std::optional<TableStatement> chunks, runs;
        Box box;
        for (std::uint64_t at = table->Body();
             at < table->End() && Read(at, table->End(), box) == Fit::Whole; at = box.End()) {
            const std::optional<TableStatement> statement = Statement(box);
            if (!statement)
                continue;
            const std::string named =
                statement->kind->words + " (" + box.type + ") at byte " + std::to_string(box.at);
            if (statement->entryBits != 0 &&
                statement->count > statement->room * 8 / statement->entryBits)
                return named + " states " + std::to_string(statement->count) + " " +
                       statement->kind->entries + " in " + std::to_string(statement->room) +
                       " bytes";
            if (box.type == "stco" || box.type == "co64")
                chunks = statement;
            if (box.type == "stsc") {
                runs = statement;
                runs->at = box.at;
            }
        }
        // FFmpeg refuses a last run that begins past the chunks, and reads those before it.
        if (!chunks || !runs || runs->count == 0)
            return {};
        const std::optional<std::uint64_t> first =
            Number(runs->entriesAt + (runs->count - 1) * runs->kind->entryBytes, 4);
        if (!first || *first <= chunks->count)
            return {};
        return runs->kind->words + " (stsc) at byte " + std::to_string(runs->at) +
               " begins a run of samples at chunk " + std::to_string(*first) + ", of the " +
               std::to_string(chunks->count) + " chunks that its table of chunk offsets lists";
    }

    // Counts the tracks of a header that runs past the end of the file, up to the cut.
    void ReadTracks(const Box& movie, MovieLayout& layout)
    {
        for (std::uint64_t at = movie.Body(); at < movie.End();) {
            Box box;
            const Fit fit = Read(at, movie.End(), box);
            if (fit != Fit::Whole)
                layout.cutAt = at;
            if (fit == Fit::PastTheEnd) {
                layout.cutBox = box.type;
                layout.trackCut = box.type == "trak";
                if (layout.trackCut)
                    layout.cutHandler = HandlerOf(box);
            }
            if (fit != Fit::Whole)
                return;
            layout.wholeTracks += box.type == "trak";
            at = box.End();
        }
    }

    // Counts the tracks of a whole header whose bytes from `end` on are fill, up to it; false
    // where the fill takes no media: it begins within the header's last box, which is no track, as
    // tags or padding that were left open.
    bool ReadTracksBefore(const Box& movie, MovieLayout& layout, std::uint64_t end)
    {
        for (std::uint64_t at = movie.Body(); at < end;) {
            Box box;
            const Fit fit = Read(at, movie.End(), box);
            if (fit != Fit::Whole || box.End() > end) {
                layout.cutAt = at;
                // A box whose own header the fill took says nothing of what it was.
                if (end - at < kBoxHeaderSize)
                    return true;
                layout.cutBox = box.type;
                layout.trackCut = box.type == "trak";
                if (layout.trackCut)
                    layout.cutHandler = HandlerOf(box);
                return layout.trackCut || fit != Fit::Whole || box.End() < movie.End();
            }
            layout.wholeTracks += box.type == "trak";
            at = box.End();
        }
        layout.cutAt = end;
        return true;
    }

private:
    SizedFile m_file;
};

} // namespace

MovieLayout ReadMovieLayout(const std::string& path)
{
    BoxReader file(path);
    if (!file.IsOpen() || file.Length() == 0)
        return {};
    MovieLayout layout;
    bool header = false;
    bool media = false; // after the header, or before it
    bool image = false; // whose items need no movie header
    // Bytes too few for a box header after the last whole box are padding, as some writers and
    // copies leave a line's end or a few zeros there.
    for (std::uint64_t at = 0; at == 0 || file.Length() - at >= kBoxHeaderSize;) {
        Box box;
        const Fit fit = file.Read(at, kNoParent, box);
        if (at == 0 && (fit == Fit::Invalid || !IsOneOf(box.type, kFirstBoxes)))
            return {};
        // Bytes that begin no box, or a box of a type that no movie has at its top and that runs
        // past the end, are trailing data. One that lies whole is a writer's own.
        if (!IsOneOf(box.type, kTopLevelBoxes) && fit != Fit::Whole)
            break;
        if (fit == Fit::Invalid)
            return {};
        const bool isMedia = box.type == "mdat" || box.type == "moof";
        media |= isMedia;
        // Still images are told by their brands; a movie may have a meta box of its own too.
        image |= box.type == "ftyp" && file.NamesImage(box);
        if (box.type == "moov") {
            header = true;
            if (fit == Fit::PastTheEnd) {
                layout.cut = MovieLayout::Cut::InHeader;
                layout.headerAt = box.at;
                layout.largeHeader = box.headerSize == kLargeBoxHeaderSize;
                file.ReadTracks(box, layout);
                return layout;
            }
            if (const std::optional<FillRun> fill = file.FillIn(box)) {
                MovieLayout filled = layout;
                filled.cut = MovieLayout::Cut::InHeader;
                filled.fill = fill->Said();
                filled.headerAt = box.at;
                filled.largeHeader = box.headerSize == kLargeBoxHeaderSize;
                if (file.ReadTracksBefore(box, filled, fill->from))
                    return filled;
            }
            layout.fragmented = file.Child(box, "mvex").has_value();
            if (!layout.fragmented) {
                for (const Box& track : file.Tracks(box)) {
                    layout.tracks.push_back(file.HandlerOf(track));
                    layout.sizes.push_back(file.SizesOf(track));
                    layout.sizes.back().overrun = file.Overrun(track, layout.sizes.back().count);
                }
            }
        } else if (fit == Fit::PastTheEnd) {
            if (image && !header)
                return {};
            // Padding that states more than is there loses nothing.
            if (header && IsOneOf(box.type, kPadding))
                break;
            layout.mediaFirst |= isMedia;
            layout.cut = !header   ? MovieLayout::Cut::NoHeader
                         : isMedia ? MovieLayout::Cut::InMedia
                                   : MovieLayout::Cut::InTrailingBox;
            if (layout.cut == MovieLayout::Cut::InTrailingBox)
                layout.cutBox = box.type;
            return layout;
        }
        layout.mediaFirst |= isMedia && !header;
        at = box.End();
    }
    if (!header && image)
        return {};
    if (!header)
        layout.cut = MovieLayout::Cut::NoHeader;
    else if (layout.fragmented && !media)
        layout.cut = MovieLayout::Cut::NoFragment;
    return layout;
}

namespace {

// "the audio stream 1", of a track of that handler.
std::string StreamNamed(const std::string& handler, std::size_t index)
{
    const std::string kind = handler == "vide"   ? "the video stream "
                             : handler == "soun" ? "the audio stream "
                                                 : "stream ";
    return kind + std::to_string(index);
}

} // namespace

std::string MovieLayout::Said() const
{
    using std::to_string;
    switch (cut) {
    case Cut::NoHeader:
        return mediaFirst ? "it has media but no index of its samples, as a recording that never "
                            "finished"
                          : "it ends before its header";
    case Cut::InHeader: {
        // A header that ends in zeros is as long as it was to be, but holds nothing past them.
        const std::string ends = fill.empty() ? "its header ends" : "its header ends in " + fill;
        const std::string why =
            fill.empty() ? ""
                         : ", as a file made at its full size and never wholly written leaves it";
        if (trackCut)
            return ends + " within the track of " + StreamNamed(cutHandler, wholeTracks) + why;
        if (wholeTracks == 0)
            return ends + " before its first track" + why;
        // Other boxes follow the tracks; where the cut left too little to tell which came next,
        // it may have been another track.
        if (!cutBox.empty())
            return ends + " after its tracks" + why;
        return ends + " after the track of stream " + to_string(wholeTracks - 1) +
               ", and may lack any from stream " + to_string(wholeTracks) + " on" + why;
    }
    case Cut::InTrailingBox:
        return cutBox == "meta" || cutBox == "udta"
                   ? "its tags end past the end of the file"
                   : "its box " + cutBox + " ends past the end of the file";
    case Cut::NoFragment:
        return "it ends after its header, before its first fragment of media, as a recording that "
               "never got any";
    case Cut::None:
    case Cut::InMedia:
        break;
    }
    return {};
}

std::string MovieLayout::Unread(std::size_t streams) const
{
    std::string said;
    for (std::size_t track = streams; track < tracks.size(); ++track) {
        if (tracks[track] == "vide" || tracks[track] == "soun")
            said += (said.empty() ? "its header lists the track of " : ", and of ") +
                    StreamNamed(tracks[track], track);
    }
    return said.empty() ? said : said + ", which cannot be read";
}

namespace {

std::string Seconds(std::int64_t time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s",
                  double(std::max<std::int64_t>(time, 0)) / AV_TIME_BASE);
    return text;
}

struct Sample {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    std::int64_t stamp = 0;
};

// An index entry that gives no place holds no bytes.
Sample SampleOf(const AVIndexEntry& entry)
{
    if (entry.pos < 0 || entry.size <= 0)
        return {};
    return {std::uint64_t(entry.pos), std::uint64_t(entry.size), entry.timestamp};
}

// The fill that a sample ends in, where a file's writing stopped within it or before it.
std::optional<std::uint8_t> EndsInFill(SizedFile& file, const Sample& sample)
{
    return EndsInFill(file, sample.at, sample.size);
}

} // namespace

MovieMedia ReadMovieMedia(const std::string& path, std::span<AVStream* const> streams,
                          std::int64_t origin)
{
    MovieMedia media;
    media.zeroed.resize(streams.size());
    SizedFile file(path);
    if (!file.in.is_open())
        return media;
    for (AVStream* stream : streams) {
        const AVMediaType type = stream->codecpar->codec_type;
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        if (!(type == AVMEDIA_TYPE_AUDIO ||
              (video && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))))
            continue;
        const auto time = [&](std::int64_t stamp) {
            return av_sat_sub64(av_rescale_q(stamp, stream->time_base, AV_TIME_BASE_Q), origin);
        };
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            media.length = std::max(media.length, time(av_sat_add64(start, stream->duration)));
        const std::string name =
            (video ? "the video stream " : "the audio stream ") + std::to_string(stream->index);
        // Of those that hold bytes: whether any ends past the end of the file, which is last, and
        // whether they lie in the file in the order of the index, as a track's samples do but for
        // a few writers'.
        std::optional<std::int64_t> lostFrom;
        std::optional<Sample> last;
        bool inOrder = true;
        const int count = avformat_index_get_entries_count(stream);
        for (int i = 0; i < count; ++i) {
            const Sample sample = SampleOf(*avformat_index_get_entry(stream, i));
            if (sample.size == 0)
                continue;
            if (sample.size > file.length || sample.at > file.length - sample.size)
                lostFrom = std::min(lostFrom.value_or(sample.stamp), sample.stamp);
            inOrder &= !last || sample.at > last->at;
            if (!last || sample.at > last->at)
                last = sample;
        }
        if (lostFrom)
            media.lost.push_back(name + " from " + Seconds(time(*lostFrom)) + " on");
        const std::optional<std::uint8_t> fill = last ? EndsInFill(file, *last) : std::nullopt;
        if (!fill)
            continue;
        // Where the zeros begin: a few reads, however long the stream.
        std::vector<Sample> samples;
        samples.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            if (const Sample sample = SampleOf(*avformat_index_get_entry(stream, i));
                sample.size > 0)
                samples.push_back(sample);
        }
        if (!inOrder)
            std::ranges::stable_sort(samples, {}, &Sample::at);
        const auto first = std::ranges::partition_point(
            samples, [&](const Sample& sample) { return EndsInFill(file, sample) != fill; });
        // A forged index may place several samples at the last place, of which the one found last
        // does not end in zeros.
        if (first == samples.end())
            continue;
        const std::int64_t from =
            std::ranges::min(std::ranges::subrange(first, samples.end()), {}, &Sample::stamp).stamp;
        media.zeroed[std::size_t(stream->index)] = name + " holds only " +
                                                   FillRun{.value = *fill}.Said() + " from " +
                                                   Seconds(time(from)) + " on";
    }
    return media;
}

std::string DamagedTable(const std::string& path)
{
    BoxReader file(path);
    if (!file.IsOpen())
        return {};
    Box box;
    for (std::uint64_t at = 0; at < file.Length() && file.Read(at, kNoParent, box) == Fit::Whole;
         at = box.End()) {
        if (box.type != "moov")
            continue;
        for (const Box& track : file.Tracks(box)) {
            if (std::string damage = file.DamageIn(track); !damage.empty())
                return damage;
        }
        return {};
    }
    return {};
}

std::vector<std::string> UnindexedSamples(const std::string& path, const MovieLayout& layout,
                                          std::span<AVStream* const> streams, std::int64_t origin)
{
    std::vector<std::string> said;
    BoxReader file(path);
    const std::size_t tracks = std::min(layout.sizes.size(), streams.size());
    for (std::size_t track = 0; track < tracks && file.IsOpen(); ++track) {
        AVStream& stream = *streams[track];
        const MovieLayout::SampleSizes& sizes = layout.sizes[track];
        const AVMediaType type = stream.codecpar->codec_type;
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        const int indexed = avformat_index_get_entries_count(&stream);
        if (!(type == AVMEDIA_TYPE_AUDIO ||
              (video && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))))
            continue;
        const std::string name = StreamNamed(video ? "vide" : "soun", track);
        if (!sizes.overrun.empty())
            said.push_back(sizes.overrun + ", so " + name + " cannot be read as it was written");
        // Samples of one size, as PCM's, FFmpeg indexes by the chunk.
        if (sizes.at == 0 || sizes.fixedSize != 0 || std::uint64_t(indexed) >= sizes.count ||
            stream.duration <= 0 || stream.duration == AV_NOPTS_VALUE)
            continue;
        // Where the index stops before the time that the track shows ends, samples that it
        // lists are lost; where it reaches that end, an edit list left out the rest.
        std::int64_t last = 0;
        for (int i = 0; i < indexed; ++i)
            last = std::max(last, avformat_index_get_entry(&stream, i)->timestamp);
        const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        const std::int64_t sample = stream.duration / std::int64_t(sizes.count);
        const std::int64_t from = indexed > 0 ? av_sat_add64(last, sample) : start;
        if (from >= av_sat_add64(start, stream.duration) - sample)
            continue;
        const std::optional<std::uint64_t> size = file.SizeOf(sizes, std::uint64_t(indexed));
        const std::string table =
            "its table of sample sizes (" + sizes.type + ") at byte " + std::to_string(sizes.at);
        const std::string states = size && *size > file.Length()
                                       ? " states a sample of " + std::to_string(*size) + " bytes"
                                       : " lists " + std::to_string(sizes.count) +
                                             " samples, of which only " + std::to_string(indexed) +
                                             " can be read";
        const std::int64_t time =
            av_sat_sub64(av_rescale_q(from, stream.time_base, AV_TIME_BASE_Q), origin);
        said.push_back(table + states + ", so " + name + " lacks its samples from " +
                       Seconds(time) + " on");
    }
    return said;
}

std::string MovieMedia::Said() const
{
    std::string said;
    for (const std::string& stream : lost)
        said += (said.empty() ? "it lacks " : ", and ") + stream;
    return said;
}

} // namespace zelto::host
