// A track writer knows one kind of stream, and turns its media samples into samples of the file.
// This base only queues and counts; by itself it discards its input.
//
// Samples, types and Flush come from one thread at a time. The queue and the file are used under
// the muxer core's lock, which these functions take themselves.
#pragma once

#include "mp4/ring_queue.h"

#include <dvdmedia.h>

#include <atomic>
#include <string>
#include <utility>

namespace zelto {

class CMuxer;

enum class MuxerTrackType : uint32_t {
    None,
    Mpeg4,
    Avc,
    Aac,
    Amr,
    Subpicture,
    Subtitle,
    Ac3,
    H263,
    Mp3,
    Pcm,
    Mjpeg,
    H264ByteStream,
    Sls,
};

struct MuxerTrackInfo {
    std::string name; // UTF-8
    filelib::Language language = filelib::kUndeterminedLanguage;
};

class CMuxerBaseTrack {
public:
    /// The type has passed CheckTrackMediaType, as has any later one.
    CMuxerBaseTrack(CMuxer& owner, MuxerTrackType kind, const CMediaType& type)
        : m_owner(owner), m_type(type), m_kind(kind), m_isAudio(type.majortype == MEDIATYPE_Audio)
    {
    }
    virtual ~CMuxerBaseTrack() = default;

    MuxerTrackType GetTrackType() const { return m_kind; }
    /// The file's id of the track, or of its first part.
    uint32_t GetTrackId() const { return m_trackId; }
    bool IsAudio() const { return m_isAudio; }
    /// Whether samples come so seldom that no other stream can wait for them.
    bool IsSparse() const
    {
        return m_kind == MuxerTrackType::Subpicture || m_kind == MuxerTrackType::Subtitle;
    }
    /// How many consecutive track ids the writer uses.
    virtual uint32_t TrackIdCount() const { return 1; }

    /// Starts afresh in a new file.
    HRESULT InitTrack(uint32_t trackId, const MuxerTrackInfo& info);
    HRESULT WriteSample(IMediaSample* sample);
    virtual HRESULT Write(const TrackInput&) { return S_OK; }
    /// Queues what the writer has held back. Fails if it could make no use of its whole stream.
    virtual HRESULT Flush() { return S_OK; }
    /// Ignored, unless the writer can tell the file about it.
    virtual HRESULT SetMediaType(const CMediaType&) { return S_OK; }
    /// For any thread.
    virtual void SetPalette(const AM_PROPERTY_SPPAL&) {}

    /// How far the track has come; for the thread that writes to it.
    REFERENCE_TIME CurrentTime() const { return m_queue.PushedEndTime(); }

    /// While a track is expected to go on, the core writes nothing of the others that lies after
    /// its end, unless the queues are full. Either way its stream goes on.
    void Expect(bool expected);
    /// The stream has ended: its queue holds all that is to come, however little that is.
    void End();
    /// These two are for the core, which holds its lock.
    bool IsExpected() const { return m_expected; }
    bool HasEnded() const { return m_ended; }

    /// Samples of this file that the track took no part of, for any thread.
    void CountLost() { ++m_samplesLost; }
    int64_t SamplesLost() const { return m_samplesLost; }
    // Whether the last sample failed on its way into the file, where the core has counted it.
    bool TakeWriteFailure() { return std::exchange(m_writeFailed, false); }

    /// Takes the writer's tracks out of the file if no sample ever came for them, since a track
    /// without samples may lack even what a reader needs to know its format. For the core, which
    /// holds its lock, before it closes the file.
    bool LeaveOutIfEmpty();

    /// Whether a sample of the stream has been queued in this file.
    bool HasSamples() const { return m_samplesWritten != 0; }
    /// Lets a sparse track end no later than the other streams, which end at `end`, where its last
    /// sample would otherwise last as long as the time before it. False if the file would not
    /// take the end.
    /// For the core, which holds its lock, once every queue is written, before it closes the file.
    virtual bool EndBy(REFERENCE_TIME /*end*/) { return true; }

    /// These two are for the core, which holds its lock.
    CRingQueue& GetQueue() { return m_queue; }
    virtual bool WriteToFile(const ZM4F_Sample& sample) { return WriteToTrack(0, sample); }

protected:
    /// Resets the writer, and adds its track if the media type says enough for that.
    virtual HRESULT Begin() { return S_OK; }

    /// Adds a track to the file, with this writer's name and language. `part` counts its ids.
    HRESULT AddTrack(ZM4F_TrackDesc desc, uint32_t part = 0);
    bool HasTrack() const { return m_hasTrack; }
    uint32_t TrackId() const { return m_trackId; }
    bool WriteToTrack(uint32_t part, const ZM4F_Sample& sample);
    HRESULT SetDecoderConfig(uint32_t timescale, ByteSpan config, uint32_t part = 0);
    /// Replaces the type: S_FALSE if it is the same, else VFW_E_WRONG_STATE after the first sample.
    HRESULT AdoptMediaType(const CMediaType& type);

    /// Places the first sample. The initial offset is in the movie's timescale.
    void StartAt(REFERENCE_TIME start, int64_t initialOffset, HeadEdge edge = HeadEdge::Start);
    void StartAt(REFERENCE_TIME start);
    /// Queues a sample behind the last one, and lets the core write what is due.
    HRESULT Enqueue(ZM4F_Sample sample);
    int64_t SamplesWritten() const { return m_samplesWritten; }

    CMuxer& m_owner;
    CMediaType m_type;
    uint32_t m_timescale = 0;

private:
    const MuxerTrackType m_kind;
    const bool m_isAudio;
    MuxerTrackInfo m_info;
    uint32_t m_trackId = 0;
    bool m_hasTrack = false;
    int64_t m_initialOffset = 0;
    int64_t m_samplesWritten = 0;
    bool m_expected = false;
    bool m_ended = false;
    std::atomic<int64_t> m_samplesLost = 0;
    bool m_writeFailed = false; // by the thread that writes this track's samples
    CRingQueue m_queue;
};

} // namespace zelto
