// 'stbl' and its tables.

#include "mp4/filelib/atoms.h"

namespace zelto::filelib {
namespace {

// One body serves both directions: io is an Atom when reading and an AtomWriter when writing, so
// the order of the fields cannot differ between them.
void Layout(auto& io, Like<Run> auto& run)
{
    io.Fields(run.count, run.value);
}

void Layout(auto& io, Like<ChunkRun> auto& run)
{
    io.Fields(run.firstChunk, run.samplesPerChunk, run.description);
}

// For tables of plain numbers; the width of the integer type is its width in the file.
void Layout(auto& io, std::unsigned_integral auto& number)
{
    io.Fields(number);
}

// Stored is the entry's type in the file.
template <class Stored>
Status ReadEntries(Atom& atom, uint64_t count, auto& table)
{
    // The count comes from the file, so it is checked against the atom before the table grows.
    // Entries are appended to what the table already holds.
    if (!atom.Holds(count, sizeof(Stored)))
        return Status::Malformed;
    for (uint64_t i = 0; i < count; ++i) {
        Stored entry;
        Layout(atom, entry);
        table.push_back(entry);
    }
    return Status::Ok;
}

uint32_t ReadCount(Atom& atom)
{
    atom.Skip(4); // version and flags
    return atom.U32();
}

template <class Stored>
Status ReadTable(Atom& atom, auto& table, const ReadContext& context)
{
    // Header mode leaves the table empty and the count unread.
    if (context.mode == OpenMode::ReadHeaders)
        return Status::Ok;
    return ReadEntries<Stored>(atom, ReadCount(atom), table);
}

// ReadEntries and WriteEntries take sizeof as the size in the file, so padding in either struct
// would spoil the bounds check and the size given to the writer.
static_assert(sizeof(Run) == 8 && sizeof(ChunkRun) == 12, "entries are stored as their fields");

template <class Stored>
void WriteEntries(AtomWriter& writer, const auto& table)
{
    // The writer asks for the entries in blocks, from first up to but not including end.
    writer.Entries(table.size(), sizeof(Stored),
                   [&table](AtomWriter& block, size_t first, size_t end) {
                       for (size_t i = first; i < end; ++i) {
                           // Converts from the table's type to the stored one, for instance a
                           // chunk offset to 32 bits for 'stco' or to 64 for 'co64'.
                           const auto stored = static_cast<Stored>(table[i]);
                           Layout(block, stored);
                       }
                   });
}

template <class Stored>
void WriteTable(AtomWriter& writer, const AtomType& type, const auto& table)
{
    const auto atom = writer.Begin(type);
    writer.U32(0);
    writer.U32(table.size());
    WriteEntries<Stored>(writer, table);
}

Status ReadDurations(Atom& atom, Track& track, ReadContext& context)
{
    return ReadTable<Run>(atom, track.tables.durations.runs, context);
}

void WriteDurations(AtomWriter& writer, const AtomType& type, const Track& track)
{
    WriteTable<Run>(writer, type, track.tables.durations.runs);
}

Status ReadCompositionOffsets(Atom& atom, Track& track, ReadContext& context)
{
    // Created before the mode is checked, so that header mode too records that the atom exists.
    RunTable& offsets = track.tables.compositionOffsets.emplace();
    if (context.mode == OpenMode::ReadHeaders)
        return Status::Ok;
    // A track can do without some of these, so too high a count is forgiven.
    const uint64_t count = ReadCount(atom);
    // With a count of 10 but 40 bytes left, 40 / 8 gives 5 runs to read. If the count is the lower
    // of the two, it decides, and the bytes behind it are ignored.
    return ReadEntries<Run>(atom, std::min(count, atom.Left() / sizeof(Run)), offsets.runs);
}

void WriteCompositionOffsets(AtomWriter& writer, const AtomType& type, const Track& track)
{
    if (track.tables.compositionOffsets)
        WriteTable<Run>(writer, type, track.tables.compositionOffsets->runs);
}

Status ReadChunkRuns(Atom& atom, Track& track, ReadContext& context)
{
    return ReadTable<ChunkRun>(atom, track.tables.chunkRuns, context);
}

void WriteChunkRuns(AtomWriter& writer, const AtomType& type, const Track& track)
{
    WriteTable<ChunkRun>(writer, type, track.tables.chunkRuns);
}

Status ReadSizes(Atom& atom, Track& track, ReadContext& context)
{
    SampleSizes& sizes = track.tables.sizes;
    // 'stsz' and 'stz2' fill the same record, and the walker weeds out only repeats of one type,
    // so the first to give a count stands.
    if (context.mode == OpenMode::ReadHeaders || sizes.count != 0)
        return Status::Ok;
    atom.Fields(Reserved{4}, sizes.constant, sizes.count);
    // A constant size applies to all samples and no list is read; 0 means that each size is
    // listed.
    return sizes.constant != 0 ? Status::Ok
                               : ReadEntries<uint32_t>(atom, sizes.count, sizes.listed);
}

Status ReadCompactSizes(Atom& atom, Track& track, ReadContext&)
{
    SampleSizes& sizes = track.tables.sizes;
    if (sizes.count != 0)
        return Status::Ok;
    uint8_t bits = 0;
    sizes.constant = 0;
    // Version, flags and three reserved bytes come first, then the width of an entry in bits.
    atom.Fields(Reserved{7}, bits, sizes.count);
    if (bits == 16)
        return ReadEntries<uint16_t>(atom, sizes.count, sizes.listed);
    if (bits == 8)
        return ReadEntries<uint8_t>(atom, sizes.count, sizes.listed);

    // Two 4-bit sizes share a byte, high half first. Five samples take (5 + 1) / 2 = 3 bytes,
    // which yield six sizes, and the resize below drops the padding. The sum is made in 64 bits so
    // that the largest count cannot wrap to 0.
    const uint64_t pairs = (uint64_t{sizes.count} + 1) / 2;
    if (bits != 4 || !atom.Holds(pairs, 1))
        return Status::Malformed;
    for (const uint8_t pair : atom.Bytes(pairs)) {
        sizes.listed.push_back(pair >> 4);
        sizes.listed.push_back(pair & 0xF);
    }
    sizes.listed.resize(sizes.count);
    return Status::Ok;
}

// Sizes go out as 32-bit 'stsz' whichever atom they were read from. When they were read as a
// constant, the list is empty and just the header is written.
void WriteSizes(AtomWriter& writer, const AtomType& type, const Track& track)
{
    const SampleSizes& sizes = track.tables.sizes;
    const auto atom = writer.Begin(type);
    writer.Fields(Reserved{4}, sizes.constant, sizes.count);
    WriteEntries<uint32_t>(writer, sizes.listed);
}

Status ReadChunkOffsets(Atom& atom, Track& track, ReadContext& context)
{
    OffsetTable& offsets = track.tables.chunkOffsets;
    // The table is shared with ReadLargeChunkOffsets; whichever atom fills it first stands.
    return offsets.empty() ? ReadTable<uint32_t>(atom, offsets, context) : Status::Ok;
}

Status ReadLargeChunkOffsets(Atom& atom, Track& track, ReadContext&)
{
    OffsetTable& offsets = track.tables.chunkOffsets;
    return offsets.empty() ? ReadEntries<uint64_t>(atom, ReadCount(atom), offsets) : Status::Ok;
}

void WriteChunkOffsets(AtomWriter& writer, const AtomType& type, const Track& track)
{
    // The row passes 'stco' as the type, so the large form has to name its own. The choice is made
    // for the whole table, as neither atom can mix widths.
    if (track.tables.chunkOffsets.Needs64Bits())
        WriteTable<uint64_t>(writer, "co64", track.tables.chunkOffsets);
    else
        WriteTable<uint32_t>(writer, type, track.tables.chunkOffsets);
}

Status ReadSyncSamples(Atom& atom, Track& track, ReadContext& context)
{
    // Emplaced even if no entries follow: a missing 'stss' means that every sample is a sync
    // sample, an empty one that none is.
    return ReadTable<uint32_t>(atom, track.tables.syncSamples.emplace(), context);
}

void WriteSyncSamples(AtomWriter& writer, const AtomType& type, const Track& track)
{
    if (track.tables.syncSamples)
        WriteTable<uint32_t>(writer, type, *track.tables.syncSamples);
}

// 'stz2' and 'co64' have no writer because WriteSizes and WriteChunkOffsets already stand for both
// forms.
constexpr Mp4AtomSchema<Track, 9> kSampleTableSchema{{
    {"stsd", ReadSampleEntries, WriteSampleEntries},
    {"stts", ReadDurations, WriteDurations},
    {"ctts", ReadCompositionOffsets, WriteCompositionOffsets},
    {"stsc", ReadChunkRuns, WriteChunkRuns},
    {"stsz", ReadSizes, WriteSizes},
    {"stz2", ReadCompactSizes},
    {"stco", ReadChunkOffsets, WriteChunkOffsets},
    {"co64", ReadLargeChunkOffsets},
    {"stss", ReadSyncSamples, WriteSyncSamples},
}};

} // namespace

Status ReadSampleTable(Atom& atom, Track& track, ReadContext& context)
{
    return ZM4F_ReadChildren(atom, kSampleTableSchema, track, context);
}

void WriteSampleTable(AtomWriter& writer, const AtomType& type, const Track& track)
{
    const auto atom = writer.Begin(type);
    ZM4F_WriteChildren(writer, kSampleTableSchema, track);
}

} // namespace zelto::filelib
