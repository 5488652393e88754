// The keys of a profile that set up the MPEG-4 encoder.
#pragma once

#include "core/params.h"

#include <zelto/foreign/mpeg4_kit.h>

namespace zelto::MPEG4 {

/// Writes the group's settings over `params`, which holds the kit's defaults.
void ReadParams(SettingsGroup group, EMXV_Params& params);

/// What goes with the thread count.
std::int32_t WorkerCount(const EMXV_Params& params);

} // namespace zelto::MPEG4
