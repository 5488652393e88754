/*
 * Checks what callers pass in and hands the work to the readers, the writer or the movie's own
 * tables. Opening builds the file record, connects its I/O, then either starts a new movie or
 * recognises an existing one; closing finishes a written movie and releases the record. In
 * between, the calls share that record, and its mode decides which of them may change the movie.
 * Steps that can run out of memory go through one wrapper that turns the exception into a status.
 */
#include "mp4/filelib/filelib.h"

#include "mp4/filelib/readers.h"
#include "mp4/filelib/writer.h"

#include <memory>
#include <stdexcept>

namespace zelto::filelib {
namespace {

constexpr uint32_t kDefaultSamplesPerChunk = 16;

// The library throws nothing itself; its containers do when memory runs out.
Status Guarded(auto call)
{
    // Work done before the exception is not rolled back here, so a call that must stay whole has
    // to order its own steps. A length_error means that a container was asked for more than its
    // maximum size, which counts as a lack of memory too. Other exceptions pass through.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Status::OutOfMemory;
    } catch (const std::length_error&) {
        return Status::OutOfMemory;
    }
}

// Recognises the file and hands it to its reader.
Status ZM4F_Probe(ZM4F_File& file, Source& source, const ZM4F_OpenParams& params)
{
    if (Mp4Probe(source))
        return Mp4Import(file, source, params);
    // The mode narrows the choice: an AVI file opened for Append, or an ASF file opened for Read,
    // falls through to UnknownFormat.
    if (file.mode != OpenMode::Append && AviProbe(source))
        return AviImport(file, source, params.avi);
    if (file.mode == OpenMode::ReadHeaders && AsfProbe(source))
        return AsfImport(file, source);
    return Status::UnknownFormat;
}

Status OpenExisting(ZM4F_File& file, const ZM4F_OpenParams& params)
{
    uint64_t size = 0;
    ZM4F_RETURN_IF_FAILED(file.io.Size(size));
    Source source{file.io, size};
    // The reader's status is held back until the source's own result has been checked; returned at
    // once, it could report a format error for what was an I/O error.
    const Status status = ZM4F_Probe(file, source, params);
    // To a reader, a provider that fails looks like a file that ends.
    ZM4F_RETURN_IF_FAILED(source.Result());
    ZM4F_RETURN_IF_FAILED(status);

    if (file.mode == OpenMode::Read) {
        // A cursor holds run and sync indexes into these tables, so they are brought to their
        // final form before the cursors are placed. ReadHeaders and Append leave without cursors.
        for (Track& track : file.movie.tracks)
            track.tables.DropRedundantTables();
        ZM4F_OpenCursors(file);
    }
    return Status::Ok;
}

} // namespace

Status ZM4F_Open(ZM4F_File** file, const ZM4F_OpenParams* params, OpenMode mode)
{
    // Append is the last enumerator, so this turns away numbers beyond the enum; a mode added
    // later has to go before it or change this test.
    if (!file || !params || mode > OpenMode::Append)
        return Status::BadArgument;
    return Guarded([&] {
        // Until release() the record is owned here: an early return or an exception destroys it,
        // and the destructor of its Io closes whatever was opened. The caller's pointer is set
        // only on success.
        auto opened = std::make_unique<ZM4F_File>();
        opened->mode = mode;
        opened->samplesPerChunk =
            params->samplesPerChunk != 0 ? params->samplesPerChunk : kDefaultSamplesPerChunk;
        ZM4F_RETURN_IF_FAILED(opened->io.Open(*params, mode));
        ZM4F_RETURN_IF_FAILED(mode == OpenMode::Create ? ZM4F_CreateMovie(*opened, *params)
                                                       : OpenExisting(*opened, *params));
        *file = opened.release();
        return Status::Ok;
    });
}

Status ZM4F_Close(ZM4F_File* file)
{
    if (!file)
        return Status::BadArgument;
    // Ownership is taken before the movie is finished, so the record is also freed when that
    // fails; the Io destructor then closes the handle. On success Close runs first, and its
    // result, which may be a failed flush, reaches the caller.
    const std::unique_ptr<ZM4F_File> owned{file};
    if (file->Writes())
        ZM4F_RETURN_IF_FAILED(Guarded([&] { return FinishMovie(*file); }));
    return file->io.Close();
}

uint32_t ZM4F_AddTrack(ZM4F_File* file, const ZM4F_TrackDesc* desc)
{
    if (!file || !desc || !file->Writes())
        return 0;
    uint32_t trackId = 0;
    // An id that BuildTrack had set before failing is not handed out.
    return Guarded([&] { return BuildTrack(*file, *desc, trackId); }) == Status::Ok ? trackId : 0;
}

Status ZM4F_RemoveTrack(ZM4F_File* file, uint32_t trackId)
{
    if (!file || trackId == 0)
        return Status::BadArgument;
    if (!file->Writes())
        return Status::WrongState;
    auto& tracks = file->movie.tracks;
    const auto track = std::ranges::find(tracks, trackId, [](const Track& t) { return t.tkhd.id; });
    // While indexTrackId has its initial 0 the second test cannot match, because a trackId of 0
    // has been refused above.
    if (track == tracks.end() || trackId == file->indexTrackId)
        return Status::Missing;
    if (track->tables.SampleCount() != 0)
        return Status::WrongState;
    tracks.erase(track);
    file->movie.UpdateNextTrackId();
    file->movie.modified = true;
    return Status::Ok;
}

Status ZM4F_SetDecoderConfig(ZM4F_File* file, uint32_t trackId, uint32_t timescale, ByteSpan config)
{
    if (!file || trackId == 0 || timescale == 0 || !config.data())
        return Status::BadArgument;
    Track* track = file->movie.FindTrack(trackId);
    if (!track || track->entries.empty() || !track->entries.front().esds)
        return Status::Missing;
    // Sample durations count in this timescale, so a change after the first sample would alter its
    // length: 1000 ticks last one second at 1000 but half a second at 2000.
    if (track->tables.SampleCount() != 0)
        return Status::WrongState;
    return Guarded([&] {
        // An empty config with a non-null pointer keeps the present info and changes the timescale
        // alone. The assignment may throw, so it comes first and a failure leaves the timescale as
        // it was.
        if (!config.empty())
            track->entries.front().esds->decoderSpecificInfo.assign(config.begin(), config.end());
        track->mdhd.timescale = timescale;
        return Status::Ok;
    });
}

Status ZM4F_WriteSample(ZM4F_File* file, uint32_t trackId, const ZM4F_Sample* sample)
{
    if (!file || trackId == 0 || !sample || !sample->data.data())
        return Status::BadArgument;
    if (!file->Writes())
        return Status::WrongState;
    Track* track = file->movie.FindTrack(trackId);
    if (!track)
        return Status::Missing;
    return Guarded([&] { return AppendSample(*file, *track, *sample); });
}

Status ZM4F_SetLastSubpictureDuration(ZM4F_File* file, uint32_t trackId, uint32_t duration)
{
    if (!file || trackId == 0)
        return Status::BadArgument;
    if (!file->Writes())
        return Status::WrongState;
    const Track* track = file->movie.FindTrack(trackId);
    if (!track || track->hdlr.type != HandlerType::Subpicture)
        return Status::Missing;
    return Guarded([&] {
        // Calling again for the same track replaces the earlier duration.
        file->lastSubpictureDurations[trackId] = duration;
        return Status::Ok;
    });
}

Status ZM4F_AddChapter(ZM4F_File* file, int64_t time, const char* name)
{
    if (!file)
        return Status::BadArgument;
    return Guarded([&] {
        file->movie.AddChapter(time, name ? name : "");
        return Status::Ok;
    });
}

Status ZM4F_DefineTag(ZM4F_File* file, const char* name, TagKind kind, uint32_t extra,
                      uint32_t flags)
{
    if (!file || !name)
        return Status::BadArgument;
    return Guarded([&] {
        Movie& movie = file->movie;
        movie.tags.Define(name, kind, extra, flags);
        // Only a QuickTime tag that is also keyed leaves hasUserData alone; a QuickTime tag with
        // flags 0 sets it, and an Itunes tag sets both fields. They are only ever switched on
        // here, and after Define, so a throw there leaves them unchanged.
        movie.hasUserData |= kind != TagKind::QuickTime || !(flags & kTagKeyed);
        movie.hasItemList |= kind == TagKind::Itunes;
        return Status::Ok;
    });
}

Status ZM4F_AddTagValue(ZM4F_File* file, const char* name, TagKind kind, ByteSpan value,
                        uint32_t extra)
{
    if (!file || !name)
        return Status::BadArgument;
    return Guarded([&] {
        // Values go only to a tag that was defined under the same name and kind; adding one does
        // not create the tag.
        const auto index = file->movie.tags.Find(name, kind);
        if (!index)
            return Status::Missing;
        AddValue(file->movie.tags.At(*index), {value.begin(), value.end()}, extra);
        return Status::Ok;
    });
}

const ZM4F_TagEntry* ZM4F_FindTag(const ZM4F_File* file, const char* name, uint32_t* index,
                                  TagKind kind)
{
    if (!file || !name)
        return nullptr;
    std::optional<uint32_t> found;
    const Status status = Guarded([&] {
        found = file->movie.tags.Find(name, kind);
        return found ? Status::Ok : Status::Missing;
    });
    if (status != Status::Ok)
        return nullptr;
    if (index)
        *index = *found;
    // The entry still belongs to the file, so the pointer must not be kept across calls that
    // change or free the tags. The caller's index is written only when a tag was found.
    return &file->movie.tags.Entries()[*found];
}

void ZM4F_FreeTags(ZM4F_File* file)
{
    if (file)
        file->movie.tags.Clear();
}

} // namespace zelto::filelib
