/*
 * Converts between media samples and Packet, a value that tests can compare and print. ReadPacket
 * copies everything out, so the packet does not depend on the sample afterwards; WritePacket fills
 * a sample from a packet and returns the first failure.
 */
#include "tests/support/packet.h"

#include <gtest/gtest.h>

namespace zelto::test {

Packet ReadPacket(IMediaSample* sample)
{
    const std::span<const BYTE> data = SampleData(sample);
    Packet packet{.data = {data.begin(), data.end()},
                  .sync = sample->IsSyncPoint() == S_OK,
                  .discontinuity = sample->IsDiscontinuity() == S_OK,
                  .typeSpecificFlags = SampleProperties(sample).dwTypeSpecificFlags,
                  .type = SampleType(sample)};
    REFERENCE_TIME start, stop;
    const HRESULT timed = sample->GetTime(&start, &stop);
    // GetTime succeeds with a code other than S_OK when the sample has a start but no stop, so
    // SUCCEEDED covers the start and only S_OK the stop.
    if (SUCCEEDED(timed))
        packet.start = start;
    if (timed == S_OK)
        packet.stop = stop;
    return packet;
}

HRESULT WritePacket(const Packet& packet, IMediaSample* sample)
{
    // The flags tell a missing time from time 0: a packet with start 0 and no stop sets
    // AM_SAMPLE_TIMEVALID alone of the two time flags, and its stop is passed as an unmarked 0.
    const DWORD flags = (packet.start ? AM_SAMPLE_TIMEVALID : 0) |
                        (packet.stop ? AM_SAMPLE_STOPVALID : 0) |
                        (packet.sync ? AM_SAMPLE_SPLICEPOINT : 0) |
                        (packet.discontinuity ? AM_SAMPLE_DATADISCONTINUITY : 0);
    RETURN_IF_FAILED(SetSampleData(sample, packet.data));
    RETURN_IF_FAILED(SetSampleProperties(sample, {.dwTypeSpecificFlags = packet.typeSpecificFlags,
                                                  .dwSampleFlags = flags,
                                                  .tStart = packet.start.value_or(0),
                                                  .tStop = packet.stop.value_or(0)}));
    if (!packet.type)
        return S_OK;
    // SetMediaType takes a pointer to a type that is not const, so it gets a copy.
    CMediaType type = *packet.type;
    return sample->SetMediaType(&type);
}

// googletest finds this function by its name and argument, and uses it to show packets in failed
// comparisons.
void PrintTo(const Packet& packet, std::ostream* out)
{
    *out << testing::PrintToString(packet.start) << " to " << testing::PrintToString(packet.stop)
         << (packet.sync ? ", sync" : "") << (packet.discontinuity ? ", discontinuity" : "")
         << (packet.type ? ", new type" : "") << ", flags " << packet.typeSpecificFlags << ", "
         << packet.data.size() << " bytes " << testing::PrintToString(packet.data);
}

} // namespace zelto::test
