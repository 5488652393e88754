#include "mp4/muxer.h"

#include "baseclasses/result.h"
#include "baseclasses/scope_guard.h"
#include "core/trace.h"
#include "mp4/track_kinds.h"
#include "platform/text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zelto {
namespace {

using filelib::Status;

// Sound is stored this far ahead of the pictures of the same time,
constexpr REFERENCE_TIME kAudioFavour = kUnitsPerSecond / 2;
// and in runs of this length.
constexpr REFERENCE_TIME kAudioRun = kUnitsPerSecond / 4;
// How much the queues hold back, so that a track that lags still gets its turn.
constexpr REFERENCE_TIME kLead = 9 * kUnitsPerSecond / 4;

// What a track holds, for the log: its writer knows whether it carries sound.
const char* KindOf(const CMuxerBaseTrack& track)
{
    switch (track.GetTrackType()) {
    case MuxerTrackType::Subpicture:
        return "subpicture";
    case MuxerTrackType::Subtitle:
        return "subtitle";
    default:
        return track.IsAudio() ? "sound" : "video";
    }
}

// The user value is the muxer's output, whose stream is open already.
CMuxer::Output& OutputOf(void* user)
{
    return *static_cast<CMuxer::Output*>(user);
}

IStream& StreamOf(void* user)
{
    return *OutputOf(user).stream.Get();
}

// Keeps the stream's first failure, so that the muxer can pass it on.
Status IoResult(void* user, HRESULT hr, bool complete = true)
{
    if (SUCCEEDED(hr) && complete)
        return Status::Ok;
    HRESULT& failure = OutputOf(user).failure;
    if (SUCCEEDED(failure) && FAILED(hr))
        failure = hr;
    return Status::IoError;
}

constexpr filelib::ZM4F_IoProvider kStreamIo{
    .open =
        [](const void*, void** handle, filelib::OpenMode, void*) {
            *handle = nullptr;
            return Status::Ok;
        },
    .close = [](void*, void*) { return Status::Ok; },
    .seek =
        [](void*, const uint64_t* position, void* user) {
            LARGE_INTEGER move{};
            move.QuadPart = static_cast<LONGLONG>(*position);
            const HRESULT hr = StreamOf(user).Seek(move, STREAM_SEEK_SET, nullptr);
            return IoResult(user, hr, hr == S_OK);
        },
    .tell =
        [](void*, uint64_t* position, void* user) {
            ULARGE_INTEGER reached{};
            const HRESULT hr = StreamOf(user).Seek({}, STREAM_SEEK_CUR, &reached);
            *position = reached.QuadPart;
            return IoResult(user, hr, hr == S_OK);
        },
    .size =
        [](void*, uint64_t* size, void* user) {
            STATSTG status{};
            const HRESULT hr = StreamOf(user).Stat(&status, STATFLAG_NONAME);
            *size = status.cbSize.QuadPart;
            return IoResult(user, hr, hr == S_OK);
        },
    .read =
        [](void*, void* buffer, uint32_t count, void* user) {
            ULONG read = 0;
            const HRESULT hr = StreamOf(user).Read(buffer, count, &read);
            return IoResult(user, hr, hr == S_OK && read == count);
        },
    .write =
        [](void*, const void* buffer, uint32_t count, void* user) {
            ULONG written = 0;
            const HRESULT hr = StreamOf(user).Write(buffer, count, &written);
            // A stream that takes fewer bytes than it was given has no room for them.
            return IoResult(user, SUCCEEDED(hr) && written != count ? STG_E_MEDIUMFULL : hr);
        },
};

} // namespace

std::string StoredName(std::wstring_view name)
{
    constexpr size_t kLimit = 127;
    const std::string text = ToUtf8(name);
    size_t size = std::min(text.size(), kLimit);
    while ((text[size] & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

CMuxerBaseTrack* CMuxer::AddTrack(const CMediaType& type)
{
    auto track = NewTrackWriter(*this, type);
    if (!track)
        return nullptr;
    kMuxerLog.Progress("CMuxer::AddTrack type%d", static_cast<int>(track->GetTrackType()));
    const CAutoLock lock(m_lock);
    return m_tracks.emplace_back(std::move(track)).get();
}

void CMuxer::RemoveTrack(const CMuxerBaseTrack* track)
{
    const CAutoLock lock(m_lock);
    std::erase_if(m_tracks, [&](const auto& owned) { return owned.get() == track; });
}

bool CMuxer::Open(IStream* stream, const MovieSettings& settings)
{
    const CAutoLock lock(m_lock);
    Close();
    m_output = {stream};
    m_toldOfForcing = false;
    const filelib::ZM4F_OpenParams params{.io = kStreamIo,
                                          .majorBrand = settings.majorBrand,
                                          .compatibleBrands = settings.compatibleBrands,
                                          .movieTimescale = kMovieTimescale,
                                          .options = settings.options,
                                          .reserveSize = settings.overheadSize,
                                          .user = &m_output};
    if (ZM4F_Open(&m_file, &params, filelib::OpenMode::Create) != Status::Ok)
        return false;

    uint32_t trackId = settings.options & filelib::kOptionStreamingExtension ? 2 : 1;
    bool tracksBegun = true;
    for (size_t i = 0; i < m_tracks.size() && tracksBegun; ++i) {
        const auto& infos = settings.trackInfos;
        tracksBegun = SUCCEEDED(
            m_tracks[i]->InitTrack(trackId, i < infos.size() ? infos[i] : MuxerTrackInfo{}));
        trackId += m_tracks[i]->TrackIdCount();
    }
    // The file stays open for Close, and keeps its chapters whatever its tracks did.
    for (const MuxerChapter& chapter : settings.chapters) {
        // The list in the file has a limit, and the movie is good without the rest.
        if (ZM4F_AddChapter(m_file, chapter.time, chapter.name.c_str()) != Status::Ok)
            kMuxerLog.Warning("CMuxer::Open chapter \"%s\" left out", chapter.name);
    }
    return tracksBegun;
}

bool CMuxer::Close() noexcept
{
    const CAutoLock lock(m_lock);
    const ScopeGuard release([&] { m_output.stream.Reset(); });
    if (!m_file)
        return true;
    for (const auto& track : m_tracks) {
        if (FAILED(Guarded([&] { return track->Flush(); })))
            track->CountLost();
    }
    while (!WriteInterleaved(Drain::Everything)) {
        // Each failure gives up one sample; the rest may still fit.
    }
    EndSparseTracks();
    for (const auto& track : m_tracks) {
        if (!track->IsSparse())
            track->LeaveOutIfEmpty();
    }
    const bool whole =
        std::ranges::none_of(m_tracks, [](const auto& track) { return track->SamplesLost(); });
    return ZM4F_Close(std::exchange(m_file, nullptr)) == Status::Ok && whole;
}

// The last subpicture would otherwise last as long as the time before it, and the movie longer
// than anything in it plays. Subpictures alone in a file keep that rule.
void CMuxer::EndSparseTracks()
{
    std::optional<REFERENCE_TIME> end;
    for (const auto& track : m_tracks) {
        if (!track->IsSparse() && track->HasSamples())
            end = std::max(end.value_or(track->CurrentTime()), track->CurrentTime());
    }
    if (!end)
        return;
    for (const auto& track : m_tracks) {
        if (track->IsSparse() && !track->EndBy(*end))
            kMuxerLog.Warning("CMuxer::Close track %u (%s) keeps its last sample's duration",
                              track->GetTrackId(), KindOf(*track));
    }
}

bool CMuxer::WriteInterleaved(Drain drain)
{
    const CAutoLock lock(m_lock);
    REFERENCE_TIME newestEnd = 0;
    for (const auto& track : m_tracks) {
        if (const CRingQueue& queue = track->GetQueue(); !queue.IsEmpty())
            newestEnd = std::max(newestEnd, queue.PushedEndTime());
    }
    for (;;) {
        const bool full = IsFull();
        const auto next = Earliest(full ? Drain::Everything : drain);
        if (!next)
            return true;
        const bool due = next->key < newestEnd - kLead && next->key <= ExpectedBefore();
        if (!full && drain == Drain::WhatIsDue && !due)
            return true;
        if (full && drain == Drain::WhatIsDue && !due && !m_toldOfForcing)
            TellOfForcing(*next->track);
        CRingQueue& queue = next->track->GetQueue();
        const REFERENCE_TIME limit = queue.HeadTime() + (next->track->IsAudio() ? kAudioRun : 0);
        while (!queue.IsEmpty() && queue.HeadTime() <= limit) {
            const bool written = next->track->WriteToFile(queue.Front());
            queue.Pop();
            if (!written) {
                next->track->CountLost();
                return false;
            }
        }
    }
}

HRESULT CMuxer::Failure(HRESULT otherwise)
{
    const CAutoLock lock(m_lock);
    const HRESULT stream = std::exchange(m_output.failure, S_OK);
    return FAILED(stream) ? stream : otherwise;
}

bool CMuxer::IsFull() const
{
    size_t bytes = 0, samples = 0;
    for (const auto& track : m_tracks) {
        bytes += track->GetQueue().Bytes();
        samples += track->GetQueue().Count();
    }
    return bytes > kMostQueuedBytes || samples > kMostQueuedSamples;
}

// A source that runs one stream far ahead fills the queues; the log says so once in a file.
void CMuxer::TellOfForcing(CMuxerBaseTrack& track)
{
    std::optional<REFERENCE_TIME> slowest;
    for (const auto& other : m_tracks) {
        if (other.get() != &track && !other->IsSparse())
            slowest = std::min(slowest.value_or(other->CurrentTime()), other->CurrentTime());
    }
    const REFERENCE_TIME ahead = track.CurrentTime() - slowest.value_or(0);
    if (!slowest || ahead <= 0)
        return;
    m_toldOfForcing = true;
    kMuxerLog.Warning("CMuxer::WriteInterleaved queues full: track %u (%s) runs %.1f s ahead of "
                      "the slowest other track and is written out of turn",
                      track.GetTrackId(), KindOf(track),
                      static_cast<double>(ahead) / kUnitsPerSecond);
}

// Nothing of the other tracks may go before the head of an expected track, even one too short to
// be written yet, and with an empty queue its next sample starts no earlier than its last one
// ended.
REFERENCE_TIME CMuxer::ExpectedBefore() const
{
    REFERENCE_TIME before = std::numeric_limits<REFERENCE_TIME>::max();
    for (const auto& track : m_tracks) {
        if (!track->IsExpected())
            continue;
        const CRingQueue& queue = track->GetQueue();
        const REFERENCE_TIME next = queue.IsEmpty() ? queue.PushedEndTime() : queue.HeadTime();
        before = std::min(before, next - (track->IsAudio() ? kAudioFavour : 0));
    }
    return before;
}

// The track whose head is earliest, the first of equals. Sound counts as earlier than it is, and
// until it is drained, only once a run of it is queued or its stream has ended: the last of a
// stream that ends before the others would otherwise wait for the end of the file.
std::optional<CMuxer::Candidate> CMuxer::Earliest(Drain drain) const
{
    std::optional<Candidate> earliest;
    for (const auto& track : m_tracks) {
        const CRingQueue& queue = track->GetQueue();
        if (queue.IsEmpty())
            continue;
        const REFERENCE_TIME head = queue.HeadTime();
        if (track->IsAudio() && drain == Drain::WhatIsDue && !track->HasEnded() &&
            queue.PushedEndTime() - head < kAudioRun)
            continue;
        if (const auto key = head - (track->IsAudio() ? kAudioFavour : 0);
            !earliest || key < earliest->key)
            earliest = Candidate{track.get(), key};
    }
    return earliest;
}

} // namespace zelto
