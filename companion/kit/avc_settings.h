// From the kit's H.264 record to x264's parameters. Arithmetic only: it runs at every type test.
#pragma once

#include <zelto/foreign/avc_kit.h>

#include <optional>

#include <x264.h>

namespace zelto::companion {

/// The record with its defaults filled in, or nothing if it cannot be coded.
std::optional<EAVC_Configuration> Complete(EAVC_Configuration record);

bool IsFirstPass(const EAVC_Configuration& record);

/// For a completed record; all but the statistics files.
x264_param_t X264Parameters(const EAVC_Configuration& record);

} // namespace zelto::companion
