#include "encoders/subtitles/renderer.h"

#include "encoders/subtitles/unit_coder.h"
#include "platform/text.h"

namespace zelto {
namespace {

LONG PixelAt(float fraction, int extent)
{
    // What is not a number counts as 0.
    return fraction > 0 ? static_cast<LONG>(extent * std::min(fraction, 1.0f)) : 0;
}

// One pixel inside the entry's placement, and from an even line to an even line.
RECT DrawingArea(SubtitleEntry entry, const MonoBitmap& picture)
{
    if (entry.left == 0 && entry.top == 0 && entry.right == 0 && entry.bottom == 0) {
        entry.top = 0.8f;
        entry.right = entry.bottom = 1;
    }
    return {.left = PixelAt(entry.left, picture.Width()) + 1,
            .top = (PixelAt(entry.top, picture.Height()) + 1) & ~1,
            .right = PixelAt(entry.right, picture.Width()) - 1,
            .bottom = (PixelAt(entry.bottom, picture.Height()) - 1) & ~1};
}

} // namespace

HRESULT CSubPicEncoder::Create(LONG width, LONG height, HFONT font)
{
    Destroy();
    if (std::min(width, height) <= 0 || std::max(width, height) > kMaxSubpictureExtent)
        return E_FAIL;
    m_unit.reserve(kMaxSubpictureUnitSize);
    m_canvas = TextCanvas::Create(width, height, font);
    return m_canvas ? S_OK : E_FAIL;
}

void CSubPicEncoder::Destroy()
{
    *this = {};
}

HRESULT CSubPicEncoder::Render(const SubtitleEntry& entry, std::span<BYTE>& unit)
{
    if (!m_canvas)
        return E_UNEXPECTED;
    m_unit.clear();
    const RECT area = DrawingArea(entry, m_canvas->Picture());
    if (area.left < area.right && area.top < area.bottom) {
        if (!m_canvas->Draw(FromUtf16(entry.text), area))
            return E_FAIL;
        BuildSubpictureUnit(m_canvas->Picture(), area, entry.duration, m_unit);
    }
    unit = m_unit;
    return S_OK;
}

} // namespace zelto
