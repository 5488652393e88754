// One companion filter between a source and a recording sink.
#pragma once

#include "tests/support/classes.h"
#include "tests/support/graph_rig.h"
#include "tests/support/probe.h"

#include <zelto/foreign/filters.h>

namespace zelto::test {

struct Played {
    CMediaType type;
    std::vector<Packet> packets;

    Bytes Joined() const
    {
        Bytes all;
        for (const Packet& packet : packets)
            all.insert(all.end(), packet.data.begin(), packet.data.end());
        return all;
    }
};

inline Bytes Joined(const Stream& stream)
{
    return Played{{}, stream.AllPackets()}.Joined();
}

// `configure` runs between the two connections, as an adapter does.
inline Played Play(const Stream& stream, REFCLSID clsid,
                   const std::function<void(IBaseFilter*)>& configure, SinkOptions options = {})
{
    const LoadedCompanion companion;
    GraphRig rig;
    const auto filter = rig.Create(clsid);
    const auto sink = rig.Add<RecordingSink>(std::move(options));
    rig.Chain({rig.Add<TestSource>(stream), filter});
    configure(filter);
    rig.Chain({filter, sink});
    Require(rig.RunToCompletion());
    return {sink->Pin().CurrentMediaType(), sink->Packets()};
}

} // namespace zelto::test
