// Writing a movie, from the file's first atoms to its finished header.
#pragma once

#include "mp4/filelib/file.h"

namespace zelto::filelib {

// Sets up an empty movie and writes what precedes the media data.
Status ZM4F_CreateMovie(ZM4F_File& file, const ZM4F_OpenParams& params);

// Whether a movie that was read can take samples and be written back without loss.
Status CheckAppendable(const ZM4F_File& file);

// In track_builders.cpp. A failure leaves the movie as it was.
Status BuildTrack(ZM4F_File& file, const ZM4F_TrackDesc& desc, uint32_t& trackId);

Status AppendSample(ZM4F_File& file, Track& track, const ZM4F_Sample& sample);

Status FinishMovie(ZM4F_File& file);

} // namespace zelto::filelib
