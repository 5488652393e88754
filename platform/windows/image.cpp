#include "platform/image.h"

#include "platform/windows/gdi_object.h"

#include <gdiplus.h>

namespace zelto {
namespace {

// Wine does not take a pixel for white while its fourth byte is set.
void ClearAlpha(HBITMAP bitmap)
{
    BITMAP description;
    if (!GetObjectW(bitmap, sizeof description, &description) || description.bmBitsPixel != 32)
        return;
    std::vector<RGBQUAD> pixels(static_cast<size_t>(description.bmWidth) * description.bmHeight);
    const auto capacity = static_cast<LONG>(std::span(pixels).size_bytes());
    const LONG size = GetBitmapBits(bitmap, capacity, pixels.data());
    for (RGBQUAD& pixel : pixels)
        pixel.rgbReserved = 0;
    SetBitmapBits(bitmap, size, pixels.data());
}

std::optional<MonoBitmap> ToMonochrome(const GdiObject& source)
{
    if (!source)
        return {};
    ClearAlpha(static_cast<HBITMAP>(source.get()));
    const GdiObject copy(CopyImage(source.get(), IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
    BITMAP description;
    if (!copy || !GetObjectW(copy.get(), sizeof description, &description) ||
        description.bmBitsPixel != 1)
        return {};
    MonoBitmap picture(description.bmWidth, description.bmHeight);
    const auto bits = picture.Bits();
    if (GetBitmapBits(static_cast<HBITMAP>(copy.get()), static_cast<LONG>(bits.size()),
                      bits.data()) != std::ssize(bits))
        return {};
    return picture;
}

GdiObject Decode(IStream& stream)
{
    const Gdiplus::GdiplusStartupInput options;
    ULONG_PTR session = 0;
    if (Gdiplus::GdiplusStartup(&session, &options, nullptr) != Gdiplus::Ok)
        return {};
    HBITMAP bitmap = nullptr;
    const Gdiplus::Status status =
        Gdiplus::Bitmap(&stream).GetHBITMAP(Gdiplus::Color::Black, &bitmap);
    Gdiplus::GdiplusShutdown(session);
    return GdiObject(status == Gdiplus::Ok ? bitmap : nullptr);
}

} // namespace

std::optional<MonoBitmap> LoadBitmapFile(const std::filesystem::path& file)
{
    return ToMonochrome(
        GdiObject(LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
}

std::optional<MonoBitmap> LoadBitmapResource(HMODULE module, WORD id)
{
    return ToMonochrome(GdiObject(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
}

std::optional<MonoBitmap> LoadImageStream(IStream& stream)
{
    if (FAILED(stream.Seek({}, STREAM_SEEK_SET, nullptr)))
        return {};
    return ToMonochrome(Decode(stream));
}

} // namespace zelto
