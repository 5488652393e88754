// A watermark's black and white picture: where it comes from, and what it does to the video.
#pragma once

#include "platform/mono_bitmap.h"

#include <zelto/watermark.h>

#include <optional>

namespace zelto {

/// The picture that the settings name, in the size of their rectangle; nothing after a failure.
std::optional<MonoBitmap> LoadMask(const IZDWatermark::Settings& settings);

/// Raises the luma under the mask's white pixels and lowers it under the black ones, as far as the
/// mask lies on the plane. Does nothing if its corner does not.
void BlendWatermarkLuma(const MonoBitmap& mask, POINT corner, std::span<BYTE> luma, size_t width);

} // namespace zelto
