// The muxer core owns the track writers and the file, and writes their queued samples in an order
// that interleaves the tracks. It knows nothing of graphs. Any thread may call it; its lock comes
// after those of the filter and its pins.
//
// The queues hold copies, so no upstream buffer waits here, and interleaving never makes a caller
// wait: a sample that is not yet due stays queued, and once the queues hold kMostQueuedBytes or
// kMostQueuedSamples the earliest ones are written whatever the other tracks hold.
#pragma once

#include "baseclasses/com_ptr.h"
#include "baseclasses/critical_section.h"
#include "mp4/track.h"

#include <memory>
#include <optional>

namespace zelto {

struct MuxerChapter {
    REFERENCE_TIME time;
    std::string name; // UTF-8
};

/// What goes into the next file besides the streams.
struct MovieSettings {
    filelib::FourCC majorBrand = "mp42";
    std::vector<filelib::FourCC> compatibleBrands = {"mp42", "isom"};
    uint32_t options = 0;      // the file library's
    uint32_t overheadSize = 0; // room for the movie header in front of the media data
    std::vector<MuxerChapter> chapters;
    std::vector<MuxerTrackInfo> trackInfos; // for the tracks in the order they were added
};

/// A chapter's or a track's name as the file has it: UTF-8, cut to whole characters in 127 bytes.
std::string StoredName(std::wstring_view name);

enum class Drain { WhatIsDue, Everything };

class CMuxer {
public:
    // What all the track queues together may hold.
    static constexpr size_t kMostQueuedBytes = zelto::kMostQueuedBytes;
    static constexpr size_t kMostQueuedSamples = zelto::kMostQueuedSamples;

    ~CMuxer() { Close(); }

    /// The core owns the writer. Null for a type that has none.
    CMuxerBaseTrack* AddTrack(const CMediaType& type);
    void RemoveTrack(const CMuxerBaseTrack* track);

    /// Closes any earlier file, and starts one in the stream. Close follows also after a failure.
    [[nodiscard]] bool Open(IStream* stream, const MovieSettings& settings = {});
    /// Writes all that the tracks hold and finishes the file, without the tracks that got no sample
    /// (subtitles and subpictures keep theirs). False unless every sample that was
    /// queued since Open, and the movie header, reached the stream, and no track lost a sample
    /// (`CMuxerBaseTrack::SamplesLost`) or found its input of no use at all.
    bool Close() noexcept;

    /// A sample that cannot be written is given up, counted as its track's loss, and ends the call
    /// with false. Besides the
    /// queued samples, a track that is expected and has none holds back what lies after its end.
    [[nodiscard]] bool WriteInterleaved(Drain drain);

    /// Why the last call of the three above gave false: the stream's first failure since the
    /// previous question, or `otherwise` when the stream did not fail for it.
    HRESULT Failure(HRESULT otherwise = E_FAIL);

    CCritSec& Lock() { return m_lock; }
    /// Null while closed.
    filelib::ZM4F_File* GetFileHandle() const { return m_file; }

    /// Where the file library writes.
    struct Output {
        ComPtr<IStream> stream;
        HRESULT failure = S_OK;
    };

private:
    struct Candidate {
        CMuxerBaseTrack* track;
        REFERENCE_TIME key; // when it is due
    };
    std::optional<Candidate> Earliest(Drain drain) const;
    bool IsFull() const;
    REFERENCE_TIME ExpectedBefore() const;
    void TellOfForcing(CMuxerBaseTrack& track);
    void EndSparseTracks();

    mutable CCritSec m_lock;
    Output m_output;
    filelib::ZM4F_File* m_file = nullptr;
    bool m_toldOfForcing = false; // in this file
    std::vector<std::unique_ptr<CMuxerBaseTrack>> m_tracks;
};

} // namespace zelto
