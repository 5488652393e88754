// A sample as a value: what a test source plays and what a recording sink keeps.
#pragma once

#include "baseclasses/sample.h"
#include "tests/support/files.h"

#include <iosfwd>

namespace zelto::test {

struct Packet {
    Bytes data;
    std::optional<REFERENCE_TIME> start;
    std::optional<REFERENCE_TIME> stop;
    bool sync = true;
    bool discontinuity = false;
    DWORD typeSpecificFlags = 0;
    std::optional<CMediaType> type; // a new format that starts here

    bool operator==(const Packet&) const = default;
};

Packet ReadPacket(IMediaSample* sample);
HRESULT WritePacket(const Packet& packet, IMediaSample* sample);
void PrintTo(const Packet& packet, std::ostream* out);

} // namespace zelto::test
