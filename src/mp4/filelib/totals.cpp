/*
 * Works out durations from the sample tables, and bit and frame rates from sizes and durations.
 * Times run from the media to the edit list, then to the track header and the movie, whose
 * duration is that of its longest track. The averages divide by the media duration that
 * UpdateDurations stores, so UpdateRates should follow it.
 */
#include "mp4/filelib/totals.h"

namespace zelto::filelib {
namespace {

uint64_t ToMovieTime(uint64_t mediaTime, const Track& track, const Movie& movie)
{
    // A timescale of 0 yields 0 instead of a division by it.
    const uint32_t timescale = track.mdhd.timescale;
    return timescale == 0 ? 0 : ZM4F_Rescale(mediaTime, timescale, movie.mvhd.timescale);
}

// A list that only delays or trims the start of its track is made to reach the track's end.
void CompleteEdits(Track& track, const Movie& movie)
{
    std::vector<Edit>& edits = track.elst->edits;
    // Lists of three or more edits are left as they are; a delay and the media behind it make two.
    if (edits.empty() || edits.size() > 2)
        return;
    Edit& last = edits.back();
    // A duration of 0 is taken as open and becomes that of the whole media. A start at 0 then
    // moves to the first presentation time, so that composition offsets leave no gap.
    if (last.duration == 0) {
        last.duration = ToMovieTime(track.mdhd.duration, track, movie);
        if (last.mediaTime == 0)
            last.mediaTime = static_cast<int64_t>(track.tables.FirstPresentationTime());
    } else if (track.writtenFrom && track.mdhd.duration > *track.writtenFrom) {
        // Only the growth since writtenFrom counts: with 900 then and 1500 now, 600 units are
        // converted and added to the last edit.
        last.duration += ToMovieTime(track.mdhd.duration - *track.writtenFrom, track, movie);
    }
}

// The most bytes that start within one second after the end of any sample, that sample included.
uint64_t PeakBytes(const Track& track)
{
    const SampleSizes& sizes = track.tables.sizes;
    RunCursor firstDuration{track.tables.durations};
    RunCursor nextDuration{track.tables.durations};
    uint64_t windowEnd = track.mdhd.timescale;
    uint64_t nextTime = 0;
    uint64_t bytes = 0;
    uint64_t peak = 0;
    // Both cursors only move forward, so the cost is linear. With a timescale of 1000 and samples
    // of 500, the first window ends at 1500 and takes the samples that start at 0, 500 and 1000.
    // Once next reaches the count, later windows can only lose bytes, and the loop stops.
    for (uint32_t first = 0, next = 0; next < sizes.count; ++first) {
        windowEnd += firstDuration.Next();
        // The second test keeps a sample in its own window even when timescale and duration are
        // both 0; without it, the subtraction below would take off bytes that were not added.
        for (; next < sizes.count && (nextTime < windowEnd || next == first); ++next) {
            bytes += sizes.At(next);
            nextTime += nextDuration.Next();
        }
        peak = std::max(peak, bytes);
        bytes -= sizes.At(first);
    }
    return peak;
}

// An amount for each second, from an amount over a time in the track's timescale.
uint64_t PerSecond(uint64_t amount, uint64_t time, const Track& track)
{
    return time == 0 ? 0 : ZM4F_Rescale(amount, time, track.mdhd.timescale);
}

BitRates MeasureBitRates(const Track& track)
{
    const SampleSizes& sizes = track.tables.sizes;
    uint32_t largest = sizes.constant;
    uint64_t total = uint64_t{sizes.constant} * sizes.count;
    for (const uint32_t size : sizes.listed) {
        largest = std::max(largest, size);
        total += size;
    }
    // Bytes become bits here. A total of 1000000 bytes over 900000 units at 90000 a second
    // averages 100000 bytes, or 800000 bits, a second.
    return {.bufferSize = largest,
            .maximum = Saturate32(PeakBytes(track) * 8),
            .average = Saturate32(PerSecond(total, track.mdhd.duration, track) * 8)};
}

void FillRates(TrackProfile& profile, const BitRates& rates)
{
    profile.flags |= TrackProfile::kRatesFilled;
    profile.averageKbps = rates.average / 1000;
    profile.maximumKbps = rates.maximum / 1000;
}

void FillFrameRates(VideoProfile& profile, const Track& track)
{
    const Table<Run>& runs = track.tables.durations.runs;
    // The shortest duration sets the nominal rate, which is 0 without runs. With 1001 units at a
    // timescale of 30000 it is about 29.97, in fixed point.
    const uint32_t shortest = runs.empty() ? 0 : std::ranges::min(runs, {}, &Run::value).value;
    const uint64_t frames = track.tables.SampleCount();
    profile.averageFrameRate =
        Saturate32(PerSecond(frames * kFixedOne, track.mdhd.duration, track));
    profile.nominalFrameRate = Saturate32(PerSecond(kFixedOne, shortest, track));
    // One sample of another length, even the last, is enough to set this.
    if (runs.size() > 1)
        profile.flags |= TrackProfile::kVariableFrameRate;
}

template <class Entry>
Entry* FindProfile(std::vector<Entry>& entries, const Track& track)
{
    const auto found = std::ranges::find(entries, track.tkhd.id, &TrackProfile::trackId);
    return found == entries.end() ? nullptr : &*found;
}

void UpdateTrackRates(Track& track, std::optional<Profile>& profile)
{
    // Needs a track with at least one sample entry.
    SampleEntry& entry = track.entries.front();
    VideoProfile* video = profile ? FindProfile(profile->video, track) : nullptr;
    AudioProfile* audio = profile ? FindProfile(profile->audio, track) : nullptr;
    // PCM has no place for rates, and billions of samples to measure them over.
    if (!entry.esds && !entry.btrt && !video && !audio)
        return;

    const BitRates rates = MeasureBitRates(track);
    if (entry.esds)
        entry.esds->rates = rates;
    if (entry.btrt)
        entry.btrt = rates;
    if (video) {
        FillRates(*video, rates);
        FillFrameRates(*video, track);
    } else if (audio) {
        FillRates(*audio, rates);
    }
}

} // namespace

void UpdateDurations(ZM4F_File& file)
{
    Movie& movie = file.movie;
    const bool hasTables = file.mode != OpenMode::ReadHeaders;
    // Without the fragments, only their announced duration is known.
    movie.mvhd.duration = !hasTables && movie.mvex ? movie.mvex->duration : 0;
    for (Track& track : movie.tracks) {
        // In header mode the tables are not loaded, so the stored media duration stands.
        if (hasTables)
            track.mdhd.duration = track.tables.MediaDuration();
        // Must come after the media duration, which it uses, and before the total below.
        if (track.elst && (file.Writes() || file.kind == FileKind::Avi))
            CompleteEdits(track, movie);
        track.tkhd.duration =
            track.elst ? track.elst->Total() : ToMovieTime(track.mdhd.duration, track, movie);
        movie.mvhd.duration = std::max(movie.mvhd.duration, track.tkhd.duration);
    }
}

void UpdateRates(ZM4F_File& file)
{
    for (Track& track : file.movie.tracks)
        UpdateTrackRates(track, file.profile);
}

} // namespace zelto::filelib
