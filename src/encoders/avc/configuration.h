// The settings of the AVC encoder: their defaults, their keys in a profile, and their dump.
#pragma once

#include "core/params.h"

#include <zelto/foreign/avc_kit.h>

namespace zelto::kit_avc_1_4 {

EAVC_Configuration DefaultConfiguration();

/// What depends on the input stays 0.
EAVC_Configuration ParamSetToConfiguration(SettingsGroup group);

/// Writes the record to the debug log.
void DumpConfiguration(const EAVC_Configuration& record);

} // namespace zelto::kit_avc_1_4
