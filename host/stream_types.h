// The media types in which a file's streams are offered, and how the decoder gets them there.
#pragma once

#include "baseclasses/media_type.h"
#include "host/reader.h"

#include <optional>

namespace zelto::host {

struct StreamPlan {
    int stream;
    CMediaType type;
    /// For the Decoder; empty for a stream that is passed on undecoded.
    std::vector<std::string> conversion;
};

/// Upright YV12 of an even size.
StreamPlan PlanVideo(const Reader& reader, AVStream& stream);

/// AC-3 or DTS as it is, floating-point or 16-bit samples: the first that is among `subtypes`.
std::optional<StreamPlan> PlanAudio(const AVStream& stream, std::span<const GUID> subtypes);

} // namespace zelto::host
