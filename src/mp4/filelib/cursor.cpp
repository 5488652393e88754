#include "mp4/filelib/file.h"

#include <utility>

namespace zelto::filelib {
namespace {

// How the edit list moves the media, in the media's timescale.
struct EditShift {
    uint64_t delay = 0;
    uint64_t mediaStart = 0;
};

EditShift ShiftOf(const Track& track, uint32_t movieTimescale)
{
    if (!track.elst || movieTimescale == 0)
        return {};
    return {ZM4F_Rescale(track.elst->InitialDelay(), movieTimescale, track.mdhd.timescale),
            track.elst->MediaStart()};
}

uint64_t SampleAtTime(const RunTable& durations, uint64_t time)
{
    uint64_t first = 1;
    for (const Run& run : durations.runs) {
        const uint64_t span = uint64_t{run.count} * run.value;
        if (time < span)
            return first + time / run.value;
        time -= span;
        first += run.count;
    }
    return 0;
}

uint64_t FindSample(const Track& track, const EditShift& shift, SeekOrigin origin,
                    const ReadCursor& request)
{
    if (origin == SeekOrigin::AfterSample)
        return uint64_t{request.sample} + 1;
    if (origin != SeekOrigin::Time || std::cmp_less(request.time, shift.delay))
        return 1;
    return SampleAtTime(track.tables.durations, request.time + shift.mediaStart - shift.delay);
}

// This walks, since nothing says that the table of a file is sorted.
uint64_t MoveToSync(const Table<uint32_t>& syncSamples, uint64_t sample, SeekTarget target)
{
    uint64_t before = 0;
    for (const uint32_t sync : syncSamples) {
        if (sync >= sample)
            return sync == sample || target == SeekTarget::SyncAtOrAfter ? sync : before;
        before = sync;
    }
    return target == SeekTarget::SyncAtOrAfter ? 0 : before;
}

// Also sums the values before the sample.
RunPosition Locate(const RunTable& table, uint32_t sample, uint64_t& sum)
{
    RunPosition position{0, sample - 1};
    for (const Run& run : table.runs) {
        sum += uint64_t{std::min(run.count, position.indexInRun)} * run.value;
        if (position.indexInRun < run.count)
            break;
        position = {position.run + 1, position.indexInRun - run.count};
    }
    return position;
}

bool LocateInChunk(const SampleTables& tables, ReadCursor& cursor)
{
    bool found = false;
    cursor.indexInChunk = cursor.sample - 1;
    tables.ForEachChunk([&](const Chunk& chunk) {
        cursor.chunk = chunk;
        found = cursor.indexInChunk < chunk.samples;
        if (!found)
            cursor.indexInChunk -= chunk.samples;
        return !found;
    });
    if (!found)
        return false;

    cursor.offset = tables.chunkOffsets[cursor.chunk.index];
    if (tables.sizes.constant != 0) {
        cursor.offset += uint64_t{cursor.indexInChunk} * tables.sizes.constant;
    } else {
        for (uint32_t back = 1; back <= cursor.indexInChunk; ++back)
            cursor.offset += tables.sizes.At(cursor.sample - 1 - back);
    }
    return true;
}

Status Position(const Movie& movie, const Track& track, SeekOrigin origin, SeekTarget target,
                ReadCursor& cursor)
{
    const SampleTables& tables = track.tables;
    const EditShift shift = ShiftOf(track, movie.mvhd.timescale);
    uint64_t sample = FindSample(track, shift, origin, cursor);
    const auto exists = [&] { return sample != 0 && sample <= tables.SampleCount(); };
    if (exists() && target != SeekTarget::AnySample && tables.syncSamples)
        sample = MoveToSync(*tables.syncSamples, sample, target);

    ReadCursor found{track.tkhd.id, static_cast<uint32_t>(sample), tables.SampleCount()};
    if (!exists() || !LocateInChunk(tables, found))
        return Status::OutOfData;
    uint64_t time = shift.delay - shift.mediaStart;
    found.duration = Locate(tables.durations, found.sample, time);
    found.time = static_cast<int64_t>(time);
    if (uint64_t unused = 0; tables.compositionOffsets)
        found.compositionOffset = Locate(*tables.compositionOffsets, found.sample, unused);
    if (tables.syncSamples) {
        found.syncIndex = static_cast<uint32_t>(std::ranges::count_if(
            *tables.syncSamples, [&](uint32_t sync) { return sync < found.sample; }));
    }
    cursor = found;
    return Status::Ok;
}

} // namespace

Status ZM4F_PositionCursor(ZM4F_File* file, uint32_t trackId, SeekOrigin origin, SeekTarget target,
                           ReadCursor& cursor)
{
    if (!file)
        return Status::BadArgument;
    const auto stored = std::ranges::find(file->cursors, trackId, &ReadCursor::trackId);
    if (stored == file->cursors.end())
        return Status::Missing;
    const Track& track = *file->movie.FindTrack(trackId);
    ZM4F_RETURN_IF_FAILED(Position(file->movie, track, origin, target, cursor));
    *stored = cursor;
    return Status::Ok;
}

void ZM4F_OpenCursors(ZM4F_File& file)
{
    for (const Track& track : file.movie.tracks) {
        ReadCursor& cursor = file.cursors.emplace_back(ReadCursor{track.tkhd.id});
        // A track without samples is no failure: its cursor stays at 0.
        static_cast<void>(
            Position(file.movie, track, SeekOrigin::Start, SeekTarget::SyncAtOrAfter, cursor));
    }
}

} // namespace zelto::filelib
