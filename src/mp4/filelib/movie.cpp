/*
 * Does the arithmetic and upkeep behind the movie model: time conversion, edit list sums, new
 * tracks with defaults that suit their handler, and the ordered track list. A created track has no
 * id yet; the caller sets one before InsertTrack, which sorts by it, renews the next track id and
 * marks the movie as modified.
 */
#include "mp4/filelib/movie.h"

#include <chrono>

namespace zelto::filelib {
namespace {

std::string_view DefaultName(HandlerType handler)
{
    switch (handler) {
    case HandlerType::Video:
        return "Video Media Handler";
    case HandlerType::Sound:
        return "Sound Media Handler";
    case HandlerType::Hint:
        return "Hint Media Handler";
    case HandlerType::Subpicture:
        return "Subpicture Media Handler";
    case HandlerType::Subtitle:
        return "Subtitle Media Handler";
    case HandlerType::Interleaved:
        return "Interleaved Media Handler";
    case HandlerType::StreamingExtension:
        return "Streaming Extension Media Handler";
    default:
        return "Default Media Handler";
    }
}

uint32_t TrackId(const Track& track)
{
    return track.tkhd.id;
}

} // namespace

uint64_t ZM4F_Now1904()
{
    // The years 1904 to 1969 have 24,107 days, 17 of them leap days, of 86,400 seconds each.
    constexpr uint64_t kSecondsBefore1970 = 2'082'844'800;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return kSecondsBefore1970 + std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

uint64_t ZM4F_Rescale(uint64_t value, uint64_t from, uint64_t to)
{
    if (from == 0)
        return std::numeric_limits<uint64_t>::max();
    // In two steps, since the plain product overflows long before the result does.
    return value / from * to + value % from * to / from;
}

uint64_t EditList::InitialDelay() const
{
    // Only an empty edit in first place delays the start; later ones are not counted.
    return !edits.empty() && edits[0].mediaTime == Edit::kEmpty ? edits[0].duration : 0;
}

uint64_t EditList::MediaStart() const
{
    const auto edit = std::ranges::find_if(edits, [](const Edit& e) { return e.mediaTime >= 0; });
    return edit == edits.end() ? 0 : static_cast<uint64_t>(edit->mediaTime);
}

uint64_t EditList::Total() const
{
    uint64_t total = 0;
    for (const Edit& edit : edits)
        total += edit.duration;
    return total;
}

void Track::Append(SampleRun samples)
{
    // Without 'vmhd' and a table of sync samples, the whole run is marked as sync. The run is
    // passed by value, so the caller's flag stays as it was.
    samples.sync |= !vmhd && !tables.syncSamples;
    tables.Append(samples);
}

void Track::SetPictureSize(uint32_t width, uint32_t height)
{
    // In 16.16, 1920 becomes 0x07800000, so sizes must stay below 65536. The track needs at least
    // one sample entry; without visual fields, that entry is left alone.
    tkhd.width = width * kFixedOne;
    tkhd.height = height * kFixedOne;
    if (auto* visual = std::get_if<VisualFields>(&entries.front().fields)) {
        visual->width = static_cast<uint16_t>(width);
        visual->height = static_cast<uint16_t>(height);
    }
}

Track ZM4F_CreateTrack(HandlerType handler, uint32_t timescale, std::string_view name)
{
    Track track;
    track.tkhd.flags = TrackHeader::kEnabled | TrackHeader::kInMovie | TrackHeader::kInPreview;
    track.mdhd.timescale = timescale;
    track.hdlr.type = handler;
    track.hdlr.name = name.empty() ? DefaultName(handler) : name;
    track.dref.emplace_back();
    SampleEntry& entry = track.entries.emplace_back();

    if (handler == HandlerType::Video || handler == HandlerType::Interleaved) {
        track.vmhd.emplace();
        entry.fields = VisualFields{};
    } else if (handler == HandlerType::Sound) {
        track.smhd.emplace();
        track.tkhd.volume = kFullVolume;
        // A rate that 16.16 cannot hold is left to the timescale and the codec's configuration.
        entry.fields = AudioFields{.sampleRate = timescale < kFixedOne ? timescale * kFixedOne : 0};
    } else if (handler == HandlerType::Hint) {
        track.hmhd.emplace();
    } else {
        track.nmhd.emplace();
    }
    return track;
}

Track* Movie::FindTrack(uint32_t id)
{
    const auto track = std::ranges::find(tracks, id, TrackId);
    return track == tracks.end() ? nullptr : &*track;
}

void Movie::InsertTrack(Track track)
{
    // A track goes behind others with the same id. Inserting between tracks of the deque
    // invalidates pointers obtained from FindTrack.
    const auto next = std::ranges::find_if(
        tracks, [&](const Track& other) { return other.tkhd.id > track.tkhd.id; });
    tracks.insert(next, std::move(track));
    UpdateNextTrackId();
    modified = true;
}

void Movie::UpdateNextTrackId()
{
    // Tracks read from a file stand in file order, so the highest id may be anywhere. Adding in 64
    // bits keeps 0xFFFFFFFF from wrapping to 0.
    const auto last = std::ranges::max_element(tracks, {}, TrackId);
    mvhd.nextTrackId = last == tracks.end() ? 1 : Saturate32(uint64_t{last->tkhd.id} + 1);
}

void Movie::AddChapter(int64_t time, std::string_view title)
{
    constexpr size_t kMaxTitleLength = 255;
    chapters.push_back({time, std::string{title.substr(0, kMaxTitleLength)}});
    hasUserData = true;
}

} // namespace zelto::filelib
