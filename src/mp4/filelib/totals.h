// What follows from the complete sample tables: durations and rates.
#pragma once

#include "mp4/filelib/file.h"

namespace zelto::filelib {

// Of media, edits, tracks and movie.
void UpdateDurations(ZM4F_File& file);

// In the first sample entries and in the profile atom.
void UpdateRates(ZM4F_File& file);

} // namespace zelto::filelib
