// From the kit's MPEG-4 record to libavcodec's settings.
#pragma once

#include "companion/ffmpeg.h"

#include <zelto/foreign/mpeg4_kit.h>

#include <optional>

namespace zelto::companion {

EMXV_Params DefaultParams(int preset);

/// The record with its defaults filled in and without the tools that its syntax lacks, or nothing
/// if it cannot be coded. Arithmetic only: it runs at every type test.
std::optional<EMXV_Params> Complete(EMXV_Params params);

/// An unopened encoder for a completed record; all but the statistics.
CodecContext ConfigureEncoder(const EMXV_Params& params);

} // namespace zelto::companion
