/*
 * Carries media samples to the file's queue. WriteSample makes a TrackInput for the derived
 * writer's Write, which hands finished samples to Enqueue; that queues them and lets the core
 * write what is due. For each file InitTrack comes first, then AddTrack and StartAt in that order,
 * since StartAt gives the queue the timescale that AddTrack has stored.
 */
#include "mp4/track.h"

#include "baseclasses/sample.h"
#include "mp4/muxer.h"

#include <algorithm>

namespace zelto {

using filelib::Status;

HRESULT CMuxerBaseTrack::InitTrack(uint32_t trackId, const MuxerTrackInfo& info)
{
    const CAutoLock lock(m_owner.Lock());
    // Empties the queue of the last file's samples. The 1 is a placeholder, as a timescale of 0 is
    // not allowed and the real one comes with StartAt.
    m_queue.Init(1, 0);
    m_info = info;
    m_trackId = trackId;
    m_hasTrack = false;
    m_timescale = 0;
    m_initialOffset = m_samplesWritten = 0;
    m_samplesLost = 0;
    m_ended = false;
    // Begin may call AddTrack, which takes the core's lock again, so that lock has to be
    // recursive.
    return Begin();
}

HRESULT CMuxerBaseTrack::WriteSample(IMediaSample* sample)
{
    // Centuries, and small enough for sums and differences of times not to overflow.
    constexpr REFERENCE_TIME kTimeLimit = REFERENCE_TIME{1} << 58;

    if (!sample)
        return E_POINTER;
    BYTE* buffer = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&buffer));
    TrackInput input{.data = SampleData(sample), .sync = sample->IsSyncPoint() == S_OK};
    if (REFERENCE_TIME start = 0, stop = 0; SUCCEEDED(sample->GetTime(&start, &stop)))
        input.start = std::clamp(start, -kTimeLimit, kTimeLimit);
    return Write(input);
}

void CMuxerBaseTrack::Expect(bool expected)
{
    const CAutoLock lock(m_owner.Lock());
    m_expected = expected;
    m_ended = false;
}

void CMuxerBaseTrack::End()
{
    const CAutoLock lock(m_owner.Lock());
    m_expected = false;
    m_ended = true;
}

HRESULT CMuxerBaseTrack::AddTrack(ZM4F_TrackDesc desc, uint32_t part)
{
    desc.name = m_info.name;
    desc.language = m_info.language;
    desc.trackId = m_trackId + part;
    const CAutoLock lock(m_owner.Lock());
    // Later calls work out a part's id anew instead of storing it, so the file must grant exactly
    // this one: with m_trackId 5, part 1 must get 6.
    if (ZM4F_AddTrack(m_owner.GetFileHandle(), &desc) != desc.trackId)
        return E_FAIL;
    m_hasTrack = true;
    m_timescale = desc.timescale;
    return S_OK;
}

bool CMuxerBaseTrack::WriteToTrack(uint32_t part, const ZM4F_Sample& sample)
{
    const CAutoLock lock(m_owner.Lock());
    return ZM4F_WriteSample(m_owner.GetFileHandle(), m_trackId + part, &sample) == Status::Ok;
}

bool CMuxerBaseTrack::LeaveOutIfEmpty()
{
    if (!m_hasTrack || m_samplesWritten != 0)
        return false;
    bool removed = false;
    // A writer may not have added all its parts.
    for (uint32_t part = 0; part < TrackIdCount(); ++part)
        removed |= ZM4F_RemoveTrack(m_owner.GetFileHandle(), m_trackId + part) == Status::Ok;
    // One removed part is enough to count the writer as having no track.
    m_hasTrack = !removed;
    return removed;
}

HRESULT CMuxerBaseTrack::SetDecoderConfig(uint32_t timescale, ByteSpan config, uint32_t part)
{
    const CAutoLock lock(m_owner.Lock());
    if (ZM4F_SetDecoderConfig(m_owner.GetFileHandle(), m_trackId + part, timescale, config) !=
        Status::Ok)
        return E_FAIL;
    m_timescale = timescale;
    return S_OK;
}

HRESULT CMuxerBaseTrack::AdoptMediaType(const CMediaType& type)
{
    // Filters repeat their type after a flush, which changes nothing.
    if (type == m_type)
        return S_FALSE;
    if (m_samplesWritten != 0)
        return VFW_E_WRONG_STATE;
    m_type = type;
    return S_OK;
}

void CMuxerBaseTrack::StartAt(REFERENCE_TIME start, int64_t initialOffset, HeadEdge edge)
{
    const CAutoLock lock(m_owner.Lock());
    m_queue.Init(m_timescale, start, edge);
    m_initialOffset = initialOffset;
}

void CMuxerBaseTrack::StartAt(REFERENCE_TIME start)
{
    // A start of 2 * kUnitsPerSecond gives an initial offset of 2 * kMovieTimescale.
    StartAt(start, Rescale(start, kUnitsPerSecond, kMovieTimescale));
}

HRESULT CMuxerBaseTrack::Enqueue(ZM4F_Sample sample)
{
    if (m_samplesWritten == 0)
        sample.initialOffset = m_initialOffset;
    const CAutoLock lock(m_owner.Lock());
    m_queue.Push(sample);
    // Counted before the write is tried, so even after a failure AdoptMediaType refuses a
    // different type.
    ++m_samplesWritten;
    if (m_owner.WriteInterleaved(Drain::WhatIsDue))
        return S_OK;
    m_writeFailed = true;
    return m_owner.Failure(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
}

} // namespace zelto
