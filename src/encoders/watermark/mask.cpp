/*
 * Turns the picture that the settings name into a mask of the wanted size, and presses that mask
 * into a luma plane as a faint relief. LoadMask chooses a loader by the source, derives the size
 * from the rectangle and scales once, so that BlendWatermarkLuma can go pixel by pixel without
 * scaling. The two share no state; the caller keeps the mask between them.
 */
#include "encoders/watermark/mask.h"

#include "core/trace.h"
#include "platform/image.h"
#include "platform/text.h"

#include <utility>

namespace zelto {
namespace {

// In luma levels, up for white and down for black, so the two sides of an edge in the mask differ
// by 16 on a flat area.
constexpr int kRelief = 8;
// Keeps both sides small enough for the casts to int at the end of LoadMask.
constexpr LONGLONG kMaxExtent = 32'767;

constexpr WORD kOwnPictureId = 124;
constexpr SIZE kOwnPictureSize{261, 143};
// clang-format off
constexpr std::string_view kOwnPicture[] = {
    "#############################",
    "#                           #",
    "#                           #",
    "# #### #### #    ##### #### #",
    "#    # #    #      #   #  # #",
    "#  ##  ###  #      #   #  # #",
    "# #    #    #      #   #  # #",
    "# #### #### ####   #   #### #",
    "#                           #",
    "#                           #",
    "#############################",
};
// clang-format on

// Each pixel takes the colour at its centre.
MonoBitmap Scaled(const MonoBitmap& source, int width, int height)
{
    const auto nearest = [](int position, int extent, int sourceExtent) {
        // The centre lies at (position + 1/2) * sourceExtent / extent; doubling both parts avoids
        // fractions. From 29 cells to 261 pixels, position 0 gives 29 / 522 = 0 and position 260
        // gives 15,109 / 522 = 28, the last cell, so the result stays inside the source.
        return static_cast<int>((2LL * position + 1) * sourceExtent / (2 * extent));
    };
    MonoBitmap scaled(width, height);
    for (int y = 0; y < height; ++y) {
        const int row = nearest(y, height, source.Height());
        for (int x = 0; x < width; ++x)
            scaled.SetWhite(x, y, source.IsWhite(nearest(x, width, source.Width()), row));
    }
    return scaled;
}

MonoBitmap OwnPicture()
{
    // The first row sets the width, so the other rows have to be as long. The drawing has 29 by 11
    // cells, and each becomes 9 by 13 pixels in the final size.
    MonoBitmap cells(std::ssize(kOwnPicture[0]), std::ssize(kOwnPicture));
    for (int y = 0; y < cells.Height(); ++y) {
        for (int x = 0; x < cells.Width(); ++x)
            cells.SetWhite(x, y, kOwnPicture[y][x] == '#');
    }
    return Scaled(cells, kOwnPictureSize.cx, kOwnPictureSize.cy);
}

std::optional<MonoBitmap> LoadResourcePicture(IZDWatermark::Resource resource)
{
    const auto id = static_cast<WORD>(resource.id);
    if (resource.module)
        return LoadBitmapResource(resource.module, id);
    // Without a module only the built-in picture can be had. Zero is tested on the full id: 65,536
    // narrows to 0 but is refused.
    return resource.id == 0 || id == kOwnPictureId ? std::optional(OwnPicture()) : std::nullopt;
}

std::optional<MonoBitmap> LoadPicture(const IZDWatermark::Settings& settings)
{
    switch (settings.source) {
    case IZDWatermark::kFile:
        // The array comes from the caller and may lack a terminating zero, in which case reading
        // it as a string would run past its end.
        if (std::ranges::count(settings.fileName, '\0') == 0)
            return {};
        return LoadBitmapFile(ToPath(FromAnsi(settings.fileName)));
    case IZDWatermark::kResource:
        return LoadResourcePicture(settings.resource);
    case IZDWatermark::kStream:
        return settings.stream ? LoadImageStream(*settings.stream) : std::nullopt;
    }
    return {};
}

LONGLONG Extent(LONG from, LONG to, int own)
{
    // Subtracts in 64 bits, so that extreme coordinates cannot overflow. From 10 to 140 gives 130,
    // from 16 to 0 gives the picture's own extent, and from 140 to 10 gives -130, which LoadMask
    // rejects.
    return to == 0 || to == from ? own : LONGLONG{to} - from;
}

} // namespace

std::optional<MonoBitmap> LoadMask(const IZDWatermark::Settings& settings)
{
    if (settings.source > IZDWatermark::kStream)
        return {};
    const std::optional<MonoBitmap> picture = LoadPicture(settings);
    if (!picture) {
        kWatermarkLog.Error("CWatermarkTransInPlace::_init: FAILED no source");
        return {};
    }
    const RECT area = settings.rectangle;
    const LONGLONG width = Extent(area.left, area.right, picture->Width());
    const LONGLONG height = Extent(area.top, area.bottom, picture->Height());
    if (std::min(width, height) <= 0 || std::max(width, height) > kMaxExtent) {
        kWatermarkLog.Error("CWatermarkTransInPlace::_init: FAILED no bitmap");
        return {};
    }
    return Scaled(*picture, static_cast<int>(width), static_cast<int>(height));
}

void BlendWatermarkLuma(const MonoBitmap& mask, POINT corner, std::span<BYTE> luma, size_t width)
{
    // The mask can be cut off at the right and at the bottom, but not at the left or the top. A
    // width of 0 has to leave here, before the division below.
    if (corner.x < 0 || corner.y < 0 || width == 0)
        return;
    // With a plane 720 wide and the corner at 700, only 20 columns of a wider mask are drawn. A
    // corner beyond the plane makes a count zero or negative, and the loops do not run.
    const LONGLONG columns = std::min<LONGLONG>(mask.Width(), LONGLONG(width) - corner.x);
    const LONGLONG rows =
        std::min<LONGLONG>(mask.Height(), LONGLONG(luma.size() / width) - corner.y);
    for (int y = 0; y < rows; ++y) {
        const std::span<BYTE> row = luma.subspan((corner.y + y) * width, width);
        for (int x = 0; x < columns; ++x) {
            BYTE& level = row[corner.x + x];
            const int marked = level + (mask.IsWhite(x, y) ? kRelief : -kRelief);
            // A level that would leave the range of a byte stays as it was and is not clamped:
            // under white, 247 becomes 255 but 250 remains 250.
            if (std::in_range<BYTE>(marked))
                level = static_cast<BYTE>(marked);
        }
    }
}

} // namespace zelto
