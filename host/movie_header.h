// Whether an MP4 or QuickTime file was cut within one of its top-level boxes. FFmpeg's libraries
// call such a file only invalid once the cut took the movie's header, or what it points to.
#pragma once

#include <string>

namespace zelto::host {

/// False also for a file that is no movie, or whose boxes do not add up to a whole.
bool EndsWithinABox(const std::string& path);

} // namespace zelto::host
