// What the sink tells its profile before a run, on the thread that pauses it. `pins` are the sink's
// connected pins, in the order of the file's tracks.
#pragma once

#include "graph/sink/input_pin.h"

#include <zelto/profile.h>

#include <span>

namespace zelto {

using SinkPins = std::span<CZeltoDigitalInputPin* const>;

/// `mode` is a ZDSyncMode; the automatic one looks at the host's graph, which may be null.
void WriteSyncMode(IZDProfile* profile, int mode, IFilterGraph* hostGraph);

void WriteTrackInfo(IZDProfile* profile, SinkPins pins);

/// Has the calculator derive its values from the source that the host gave it, or else from the
/// pins, which it then forgets.
HRESULT PrepareCalculatorSource(IZDProfile* profile, SinkPins pins);

} // namespace zelto
