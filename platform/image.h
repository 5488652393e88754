// Loads an image in black and white, with GDI and GDI+ on Windows and stb_image on Linux. As GDI
// has it, all that is not pure white becomes black. Each function gives nothing if there is no such
// image. Any thread may call them.
#pragma once

#include "platform/mono_bitmap.h"

#include <windows.h>

#include <objbase.h>

#include <filesystem>
#include <optional>

namespace zelto {

std::optional<MonoBitmap> LoadBitmapFile(const std::filesystem::path& file);
// Modules have resources only on Windows.
std::optional<MonoBitmap> LoadBitmapResource(HMODULE module, WORD id);
// Reads a BMP, PNG, JPEG or GIF image from the stream's start. What is transparent becomes black.
std::optional<MonoBitmap> LoadImageStream(IStream& stream);

} // namespace zelto
