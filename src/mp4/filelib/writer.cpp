#include "mp4/filelib/writer.h"

#include "mp4/filelib/atoms.h"
#include "mp4/filelib/totals.h"

namespace zelto::filelib {
namespace {

// A profile atom with one video and one audio entry.
constexpr uint32_t kProfileReserve = 148;

// Sync flag and track id, 24 bits of size, presentation time in milliseconds.
using StreamingExtensionRecord = std::array<uint8_t, 8>;

Status AddIndexTrack(ZM4F_File& file)
{
    const ZM4F_TrackDesc desc{
        .codec = IndexDesc{}, .timescale = 90000, .name = "Streaming Extension"};
    ZM4F_RETURN_IF_FAILED(BuildTrack(file, desc, file.indexTrackId));
    file.movie.hasUserData = true;
    file.movie.strx.emplace();
    return Status::Ok;
}

uint32_t ReserveSize(const ZM4F_OpenParams& params)
{
    if (params.options & kOptionProfileAtoms)
        return std::max(params.reserveSize, kProfileReserve);
    return params.reserveSize > kAtomHeaderSize ? params.reserveSize : 0;
}

// The time from the presentation of the track's first sample to that of the next one, in ms.
uint64_t PresentationTime(const Track& track, const ZM4F_Sample& next)
{
    if (track.tables.SampleCount() == 0 || track.mdhd.timescale == 0)
        return 0;
    const auto& offsets = track.tables.compositionOffsets;
    const uint32_t firstOffset = offsets ? offsets->runs.front().value : 0;
    const int64_t time = static_cast<int64_t>(track.mdhd.duration) +
                         static_cast<int32_t>(next.compositionOffset - firstOffset);
    return ZM4F_Rescale(std::max<int64_t>(time, 0), track.mdhd.timescale, 1000);
}

StreamingExtensionRecord IndexRecord(const Track& track, const ZM4F_Sample& sample)
{
    const uint64_t head = (sample.sync ? 0x80 : 0) | (track.tkhd.id & 0x7F);
    const uint64_t size = sample.data.size() & 0xFFFFFF;
    const uint64_t bits = head << 56 | size << 32 | (PresentationTime(track, sample) & 0xFFFFFFFF);
    StreamingExtensionRecord record;
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    return record;
}

SampleRun TableEntries(const Track& track, const ZM4F_Sample& sample)
{
    SampleRun run{1, static_cast<uint32_t>(sample.data.size()), sample.duration,
                  sample.compositionOffset, sample.sync};
    // As in QuickTime, each frame of uncompressed sound is a sample, of size 1 unless the track
    // came from a writer that gives another. Only such a writer lists the sizes of whole packets.
    const SampleSizes& sizes = track.tables.sizes;
    if (track.entries.front().type == "twos" && sizes.listed.empty()) {
        run.count = sample.duration;
        run.size = std::max(sizes.constant, 1u);
        run.duration = 1;
    }
    return run;
}

void ZM4F_CloseChunk(ZM4F_File& file)
{
    if (file.chunk.samples != 0)
        file.movie.FindTrack(file.chunk.trackId)->tables.EndChunk(file.chunk.samples);
    file.chunk = {};
}

void EnterSamples(ZM4F_File& file, Track& track, const SampleRun& samples, uint64_t offset)
{
    if (file.chunk.trackId != track.tkhd.id || file.chunk.samples >= file.samplesPerChunk) {
        ZM4F_CloseChunk(file);
        track.tables.chunkOffsets.push_back(offset);
        file.chunk.trackId = track.tkhd.id;
    }
    track.Append(samples);
    file.chunk.samples += samples.count;
    if (!track.writtenFrom)
        track.writtenFrom = track.mdhd.duration;
    track.mdhd.duration += uint64_t{samples.count} * samples.duration;
}

// A subpicture is written with the time since the one before it, so every duration belongs to the
// sample before, and the last one takes its own if it is known.
void ShiftSubpictureDurations(RunTable& durations, std::optional<uint32_t> last)
{
    Table<Run>& runs = durations.runs;
    if (runs.empty())
        return;
    const uint32_t again = runs.back().value;
    if (--runs.front().count == 0)
        runs.pop_front();
    durations.Append(1, last.value_or(again));
}

// Where the durations stay where they were written, the last one is replaced.
void EndSubpictures(RunTable& durations, uint32_t last)
{
    Table<Run>& runs = durations.runs;
    if (runs.empty())
        return;
    if (--runs.back().count == 0)
        runs.pop_back();
    durations.Append(1, last);
}

// Without a constant composition offset the media is shown earlier, and the edits have to follow.
void DropRedundantTables(Track& track)
{
    const auto& offsets = track.tables.compositionOffsets;
    if (track.elst && offsets && offsets->runs.size() == 1) {
        for (Edit& edit : track.elst->edits) {
            if (edit.mediaTime > 0)
                edit.mediaTime -= std::min<int64_t>(edit.mediaTime, offsets->runs.front().value);
        }
    }
    track.tables.DropRedundantTables();
}

// Reordered pictures are shown later than they are decoded. Without an edit that starts the
// presentation at the first picture, that picture would come after the sound that goes with it.
void StartAtFirstPicture(Track& track)
{
    if (!track.elst && track.writtenFrom == 0u && track.tables.FirstPresentationTime() > 0)
        track.elst = EditList{{Edit{}}};
}

bool IsDependent(const Track& track)
{
    return track.tref && track.tref->type == ReferenceType::DependsOn;
}

// Of several independent sound tracks only the first plays, with those that extend it.
void ZM4F_SetAudioAlternateGroup(Movie& movie)
{
    const auto independentSound = [](const Track& track) {
        return track.hdlr.type == HandlerType::Sound && !IsDependent(track);
    };
    if (std::ranges::count_if(movie.tracks, independentSound) < 2)
        return;
    const Track& first = *std::ranges::find_if(movie.tracks, independentSound);
    for (Track& track : movie.tracks) {
        if (track.hdlr.type != HandlerType::Sound)
            continue;
        track.tkhd.alternateGroup = 1;
        const bool extendsFirst = IsDependent(track) && !track.tref->trackIds.empty() &&
                                  track.tref->trackIds.front() == first.tkhd.id;
        if (&track != &first && !extendsFirst)
            track.tkhd.flags &= ~TrackHeader::kEnabled;
    }
}

void UpdateModificationTimes(Movie& movie)
{
    const uint64_t now = ZM4F_Now1904();
    for (Track& track : movie.tracks) {
        if (track.writtenFrom)
            track.tkhd.modificationTime = track.mdhd.modificationTime = now;
    }
    if (movie.modified)
        movie.mvhd.modificationTime = now;
}

// Holds all but the entries of the tables, which refer to the movie.
AtomWriter MovieAtom(const ZM4F_File& file)
{
    constexpr size_t kRoomForHeaders = 64 * 1024;
    AtomWriter writer{file.options};
    writer.Reserve(kRoomForHeaders);
    WriteAtom(writer, "moov", file.movie);
    return writer;
}

} // namespace

Status ZM4F_CreateMovie(ZM4F_File& file, const ZM4F_OpenParams& params)
{
    file.options = params.options;
    file.ftyp = FileType{params.majorBrand,
                         params.minorVersion,
                         {params.compatibleBrands.begin(), params.compatibleBrands.end()}};
    file.movie.mvhd.timescale = params.movieTimescale;
    if (file.options & kOptionProfileAtoms)
        file.profile.emplace();
    if (file.options & kOptionStreamingExtension)
        ZM4F_RETURN_IF_FAILED(AddIndexTrack(file));
    if (file.options & kOptionZdrmAtom) {
        file.movie.hasUserData = true;
        file.movie.zdrm.emplace();
    }

    uint64_t position = 0;
    ZM4F_RETURN_IF_FAILED(file.io.Tell(position));
    file.layout.Start(position, params);
    AtomWriter ftyp;
    WriteAtom(ftyp, "ftyp", file.ftyp);
    return file.layout.WriteFileHeader(ftyp.Written(), ReserveSize(params));
}

Status CheckAppendable(const ZM4F_File& file)
{
    for (const Track& track : file.movie.tracks) {
        if (track.entries.empty() || track.mdhd.timescale == 0 || !track.tables.Agree())
            return Status::Unwritable;
        const OffsetTable& offsets = track.tables.chunkOffsets;
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (file.layout.IsFree(offsets[i]))
                return Status::Unwritable;
        }
    }
    return MovieAtom(file).Result();
}

Status AppendSample(ZM4F_File& file, Track& track, const ZM4F_Sample& sample)
{
    if (file.tablesTorn)
        return Status::OutOfMemory;
    const SampleRun samples = TableEntries(track, sample);
    if (samples.count == 0)
        return Status::Ok;
    if (!std::in_range<uint32_t>(uint64_t{track.tables.SampleCount()} + samples.count))
        return Status::WrongState;

    const bool indexed = file.indexTrackId != 0 && file.indexTrackId != track.tkhd.id;
    const auto record = indexed ? IndexRecord(track, sample) : StreamingExtensionRecord{};
    const uint32_t recordSize = indexed ? sizeof(record) : 0;
    uint64_t offset = 0;
    ZM4F_RETURN_IF_FAILED(
        file.layout.AppendMedia({record.data(), recordSize}, sample.data, offset));

    // Only what is in the file enters the tables.
    file.tablesTorn = true;
    if (indexed) {
        EnterSamples(file, *file.movie.FindTrack(file.indexTrackId),
                     {.size = recordSize, .duration = 1}, offset);
    }
    if (track.tables.SampleCount() == 0 && sample.initialOffset > 0)
        track.elst =
            EditList{{Edit{static_cast<uint64_t>(sample.initialOffset), Edit::kEmpty}, Edit{}}};
    EnterSamples(file, track, samples, offset + recordSize);
    file.tablesTorn = false;
    return Status::Ok;
}

Status FinishMovie(ZM4F_File& file)
{
    ZM4F_CloseChunk(file);
    ZM4F_RETURN_IF_FAILED(file.layout.EndMedia());

    const bool shiftSubpictures =
        file.mode == OpenMode::Create && !(file.options & kOptionKeepSubpictureTiming);
    for (Track& track : file.movie.tracks) {
        const auto last = file.lastSubpictureDurations.find(track.tkhd.id);
        const auto lastDuration = last == file.lastSubpictureDurations.end()
                                      ? std::nullopt
                                      : std::optional<uint32_t>(last->second);
        if (shiftSubpictures && track.hdlr.type == HandlerType::Subpicture)
            ShiftSubpictureDurations(track.tables.durations, lastDuration);
        else if (lastDuration)
            EndSubpictures(track.tables.durations, *lastDuration);
        DropRedundantTables(track);
        StartAtFirstPicture(track);
    }
    UpdateDurations(file);
    UpdateRates(file);
    ZM4F_SetAudioAlternateGroup(file.movie);
    UpdateModificationTimes(file.movie);

    AtomWriter profile;
    WriteAtom(profile, kProfileAtom, file.profile);
    const AtomWriter movie = MovieAtom(file);
    ZM4F_RETURN_IF_FAILED(movie.Result());
    return file.layout.PlaceTopLevelAtoms(std::array<const AtomWriter*, 2>{&profile, &movie});
}

} // namespace zelto::filelib
