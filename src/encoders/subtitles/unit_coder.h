// Codes a black and white picture as a DVD-Video subpicture unit.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/mono_bitmap.h"

namespace zelto {

constexpr int kMaxSubpictureUnitSize = 53'220;
/// A unit's coordinates have twelve bits.
constexpr int kMaxSubpictureExtent = 4096;
/// The palette entry in which a unit shows the black pixels; the white ones are transparent.
constexpr int kTextPaletteEntry = 2;

/// Replaces `unit` with one that shows `area` of the picture for that long; with nothing if it
/// would be too large. The area lies inside the picture and starts on an even line.
void BuildSubpictureUnit(const MonoBitmap& picture, const RECT& area, REFERENCE_TIME duration,
                         std::vector<BYTE>& unit);

} // namespace zelto
