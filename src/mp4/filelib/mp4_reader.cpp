// Reads MP4, 3GP and QuickTime files.

#include "mp4/filelib/atoms.h"
#include "mp4/filelib/readers.h"
#include "mp4/filelib/totals.h"
#include "mp4/filelib/writer.h"

namespace zelto::filelib {
namespace {

constexpr FourCC kQuickTimeBrand = "qt  ";

struct PacketFormat {
    FourCC codec;
    uint32_t frames;
    uint32_t bytes; // for each channel
};

// Each row gives the smallest packet of one codec for a single channel. PacketFormatOf multiplies
// the bytes by the channel count.
constexpr PacketFormat kPacketFormats[] = {
    {"ima4", 64, 34}, {"MAC6", 6, 1}, {"MAC3", 6, 2}, {"alaw", 1, 1},
    {"ulaw", 1, 1},   {"raw ", 1, 1}, {"sowt", 1, 2}, {"twos", 1, 2},
    {"in24", 1, 3},   {"in32", 1, 4}, {"fl32", 1, 4}, {"fl64", 1, 8},
};

// Here the bytes are those of all channels.
std::optional<PacketFormat> PacketFormatOf(const SampleEntry& entry)
{
    // Only the alternative for sound has what is needed. A null result here covers generic, visual
    // and text entries.
    const auto* audio = std::get_if<AudioFields>(&entry.fields);
    if (!audio)
        return std::nullopt;
    // The entry's own numbers win over the table, and bytesPerFrame already covers all channels.
    // Both must be non-zero: samplesPerPacket later serves as a divisor.
    if (audio->samplesPerPacket != 0 && audio->bytesPerFrame != 0)
        return PacketFormat{entry.type, audio->samplesPerPacket, audio->bytesPerFrame};
    const auto* format = std::ranges::find(kPacketFormats, entry.type, &PacketFormat::codec);
    if (format == std::end(kPacketFormats))
        return std::nullopt;
    // Stereo ima4 gives 64 frames in 34 * 2 = 68 bytes.
    return PacketFormat{entry.type, format->frames, format->bytes * audio->channels};
}

// QuickTime counts every frame of uncompressed sound as a sample. A chunk is a better one to read.
void PacketizeSound(Track& track)
{
    const Table<Run>& runs = track.tables.durations.runs;
    // Only a track whose samples all last one tick is taken for frame-by-frame sound. Any other
    // sound track keeps its tables.
    if (track.hdlr.type != HandlerType::Sound || track.entries.empty() || runs.size() != 1 ||
        runs.front().value != 1)
        return;
    const auto format = PacketFormatOf(track.entries.front());
    if (!format)
        return;
    SampleTables packets;
    track.tables.ForEachChunk([&](const Chunk& chunk) {
        // The product is formed in 64 bits before the division. A chunk of 1024 frames of stereo
        // ima4 has 1024 * 68 / 64 = 1088 bytes.
        const uint64_t size = uint64_t{chunk.samples} * format->bytes / format->frames;
        // The chunk becomes one sample that lasts as many ticks as it had frames, so the length of
        // the track stays the same.
        packets.Append({.size = Saturate32(size), .duration = chunk.samples});
        return true;
    });
    // The offsets are moved only after the walk, since ForEachChunk reads them. They stay valid
    // because the chunks themselves do not move.
    packets.chunkOffsets = std::move(track.tables.chunkOffsets);
    // A default run says one sample in each chunk, from chunk 1 on, which is what the loop has
    // built.
    packets.chunkRuns.emplace_back();
    track.tables = std::move(packets);
}

// Returns how much later the samples are now shown.
uint32_t ShiftNegativeOffsets(RunTable& offsets)
{
    // Starting from 0 leaves tables without negative offsets unchanged and makes the result 0.
    int32_t smallest = 0;
    for (const Run& run : offsets.runs)
        smallest = std::min(smallest, static_cast<int32_t>(run.value));
    // Offsets of -2, 0 and 1 become 0, 2 and 3, and 2 is returned. Unsigned arithmetic keeps even
    // the smallest 32-bit value from overflowing.
    for (Run& run : offsets.runs)
        run.value -= static_cast<uint32_t>(smallest);
    return -static_cast<uint32_t>(smallest);
}

// Moves the edits along with samples whose composition offsets were raised by the same delay, so
// that they still start at the same picture.
void DelayMediaTimes(EditList& elst, uint32_t delay)
{
    for (Edit& edit : elst.edits) {
        // A negative media time marks an empty edit, which points at no media and must keep its
        // value.
        if (edit.mediaTime >= 0)
            edit.mediaTime = static_cast<int64_t>(static_cast<uint64_t>(edit.mediaTime) + delay);
    }
}

bool ComesFromQuickTime(const Track& track)
{
    // Only the first entry is looked at, and a track without entries has none to look at.
    const auto* visual =
        track.entries.empty() ? nullptr : std::get_if<VisualFields>(&track.entries.front().fields);
    return track.hdlr.manufacturer == "appl" || (visual && visual->vendor != 0);
}

class Mp4Reader {
public:
    Mp4Reader(ZM4F_File& file, uint64_t fileSize, bool preloadMovie)
        : m_file(file), m_context{.mode = file.mode, .fileSize = fileSize},
          m_preloadMovie(preloadMovie)
    {
    }

    Status Import(Reader& reader)
    {
        // NextAtom steps the reader past the whole atom, so a handler may leave any part of the
        // payload unread.
        while (auto atom = NextAtom(reader))
            ZM4F_RETURN_IF_FAILED(ReadTopLevelAtom(*atom));
        if (!m_context.sawMovieHeader)
            return Status::Missing;
        // Copied only after the loop, because atom readers set bits in the context as they go, as
        // the one for the profile does.
        m_file.options = m_context.options;
        // For reading, an atom that does not fit merely ends the loop and what came before is
        // kept. Appending demands that the whole file was walked without failure.
        if (Appending()) {
            if (m_context.damaged || reader.Failed())
                return Status::Unwritable;
            ZM4F_RETURN_IF_FAILED(CheckAppendable(m_file));
            m_file.movie.UpdateNextTrackId();
        }
        Complete();
        return Status::Ok;
    }

private:
    bool Appending() const { return m_file.mode == OpenMode::Append; }

    Status ReadTopLevelAtom(Atom& atom)
    {
        if (Appending() && (atom.type == "ftyp" || atom.type == "mdat")) {
            // These ranges are entered in the layout whether or not the atom is a duplicate, so
            // this comes before the tests below.
            m_file.layout.Keep(atom.start, atom.End());
            m_context.damaged |= atom.openEnded; // It would swallow what is appended.
        }
        if (atom.type == "ftyp" && !m_file.ftyp)
            return ReadPayload(atom, m_file.ftyp, m_context);
        if (atom.type == kProfileAtom && !m_file.profile)
            return ReadPayload(atom, m_file.profile, m_context);
        // The first movie counts and later ones are passed over, as with ftyp and the profile.
        // Media data and unknown atoms also end in Ok, unread.
        if (atom.type == "moov" && !m_sawMovie)
            return ReadMovie(atom);
        // Before a movie has been read the budget is 0, so fragments depend on the movie coming
        // first.
        if (atom.type == "moof" && m_file.mode != OpenMode::ReadHeaders)
            return ReadFragment(atom, m_file.movie, m_sampleBudget);
        if (atom.type == "udta" && m_sawMovie)
            return ReadUserData(atom, m_file.movie, m_context);
        return Status::Ok;
    }

    Status ReadMovie(Atom& atom)
    {
        m_sawMovie = true;
        // Set before the payload is read, since the context is handed down to it. A file type atom
        // that comes after the movie has no say here.
        m_context.quickTimeSound = !m_file.ftyp || m_file.ftyp->majorBrand == kQuickTimeBrand;
        if (m_preloadMovie)
            atom.Preload();
        ZM4F_RETURN_IF_FAILED(ReadPayload(atom, m_file.movie, m_context));

        uint64_t samples = 0;
        for (Track& track : m_file.movie.tracks) {
            // Tables that are to be written back keep their form.
            if (!Appending())
                PacketizeSound(track);
            // Counted after PacketizeSound, so that sound turned into packets counts by chunk and
            // not by frame.
            samples += track.tables.SampleCount();
        }
        const uint64_t limit = Saturate32(m_context.fileSize);
        // With 1000 bytes and 300 samples, 700 remain. With 1200 samples the minimum makes the
        // budget 0 instead of letting it wrap.
        m_sampleBudget = limit - std::min(limit, samples);
        m_context.damaged |= samples > m_context.fileSize;
        return Status::Ok;
    }

    void Complete()
    {
        Movie& movie = m_file.movie;
        // Either the brand or a single track with QuickTime traits is enough to change the kind.
        if ((m_file.ftyp && m_file.ftyp->majorBrand == kQuickTimeBrand) ||
            std::ranges::any_of(movie.tracks, ComesFromQuickTime))
            m_file.kind = FileKind::QuickTime;
        for (Track& track : movie.tracks) {
            auto& offsets = track.tables.compositionOffsets;
            const uint32_t delay = offsets ? ShiftNegativeOffsets(*offsets) : 0;
            // Written back as they were, the edits would cut off the last pictures.
            if (Appending() && track.elst)
                DelayMediaTimes(*track.elst, delay);
        }
        UpdateDurations(m_file);
    }

    ZM4F_File& m_file;
    ReadContext m_context;
    bool m_preloadMovie;
    bool m_sawMovie = false;
    // How many samples fragments may still add: a run can claim any number in a few bytes, but a
    // file holds no more samples than bytes.
    uint64_t m_sampleBudget = 0;
};

} // namespace

bool Mp4Probe(Source& source)
{
    constexpr FourCC kFirstAtoms[] = {"ftyp", "mdat", "moov", "wide", "free",
                                      "skip", "moof", "mfra", "pnot", "uuid"};
    Reader reader{source};
    // The type follows the 32-bit size. A source too short for both yields a zero code, which
    // matches nothing in the list.
    reader.Skip(4);
    return std::ranges::count(kFirstAtoms, reader.Code());
}

Status Mp4Import(ZM4F_File& file, Source& source, const ZM4F_OpenParams& params)
{
    // The layout is started before the import, which may add the ranges to keep.
    file.layout.Start(0, params);
    Reader reader{source};
    // Preloading is for full reading only, and a non-zero params.reserved turns it off.
    const bool preloadMovie = file.mode == OpenMode::Read && params.reserved == 0;
    return Mp4Reader{file, source.Size(), preloadMovie}.Import(reader);
}

} // namespace zelto::filelib
