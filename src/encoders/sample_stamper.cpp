/*
 * Gives coded units their times and running numbers. CountPicture takes the start of the first
 * picture as the origin, so it has to see that picture before StampAtTick places units relative to
 * it.
 */
#include "encoders/sample_stamper.h"

#include "baseclasses/result.h"

namespace zelto {
namespace {

// value * to / from, without the product that a late start time would overflow.
std::int64_t ChangeUnit(std::int64_t value, std::int64_t from, std::int64_t to)
{
    // For 15,000,000 at 10,000,000 a second, to a rate of 25: 1 * 25 + 5,000,000 * 25 / 10,000,000
    // = 25 + 12 = 37, rounded down.
    return value / from * to + value % from * to / from;
}

} // namespace

std::int64_t SampleStamper::CountPicture(IMediaSample* picture)
{
    REFERENCE_TIME start = 0, stop = 0;
    if (m_pictures == 0 && SUCCEEDED(picture->GetTime(&start, &stop)))
        m_firstTick = ChangeUnit(start, kUnitsPerSecond, m_rate.rate);
    return m_pictures++;
}

HRESULT SampleStamper::StampAtTick(IMediaSample* unit, std::int64_t tick, bool key)
{
    const REFERENCE_TIME start = ChangeUnit(m_firstTick + tick, m_rate.rate, kUnitsPerSecond);
    return Stamp(unit, start, start + ChangeUnit(m_rate.scale, m_rate.rate, kUnitsPerSecond), key);
}

HRESULT SampleStamper::Stamp(IMediaSample* unit, REFERENCE_TIME start, REFERENCE_TIME stop,
                             bool key)
{
    // The first unit gets the media time 0 to 1. Its number is used up even if a call below fails.
    LONGLONG number = m_units++, next = m_units;
    RETURN_IF_FAILED(unit->SetTime(&start, &stop));
    RETURN_IF_FAILED(unit->SetMediaTime(&number, &next));
    RETURN_IF_FAILED(unit->SetSyncPoint(key));
    RETURN_IF_FAILED(unit->SetPreroll(FALSE));
    return unit->SetDiscontinuity(FALSE);
}

} // namespace zelto
