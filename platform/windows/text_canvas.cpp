/*
 * Draws centred, wrapped text into a monochrome GDI bitmap and copies its bits into the picture of
 * the base class. Create hands out a canvas only once Prepare has selected the bitmap and a font
 * into the memory context, and Draw relies on both staying selected.
 */
#include "platform/text_canvas.h"

#include "platform/windows/gdi_object.h"

namespace zelto {
namespace {

HFONT CreateStandardFont()
{
    return CreateFontW(TextCanvas::kFontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH, TextCanvas::kFontFamily);
}

class GdiCanvas final : public TextCanvas {
public:
    GdiCanvas(int width, int height)
        : TextCanvas(width, height), m_bitmap(CreateBitmap(width, height, 1, 1, nullptr)),
          m_context(CreateCompatibleDC(nullptr))
    {
    }

    // A new context draws black on white.
    bool Prepare(HFONT font)
    {
        // Only a font made here is owned. One from the caller stays selected, so it has to outlive
        // the canvas.
        if (!font)
            m_ownFont.reset(font = CreateStandardFont());
        return m_context && SelectObject(m_context.get(), m_bitmap.get()) &&
               SelectObject(m_context.get(), font);
    }

    bool Draw(std::wstring_view text, RECT area) override
    {
        // Without DT_NOPREFIX an ampersand would underline the next letter, as in a menu.
        constexpr UINT kLayout = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;

        if (!PatBlt(m_context.get(), 0, 0, m_picture.Width(), m_picture.Height(), WHITENESS))
            return false;
        const int length = static_cast<int>(text.size());
        // Empty text leaves the picture white. DrawTextW is skipped for it, since a result of zero
        // counts as failure.
        if (length > 0 && !DrawTextW(m_context.get(), text.data(), length, &area, kLayout))
            return false;
        const auto bits = m_picture.Bits();
        // GDI pads these rows to 16 bits, so 20 pixels take 4 bytes. A copy of any other size than
        // the picture's fails.
        return GetBitmapBits(static_cast<HBITMAP>(m_bitmap.get()), static_cast<LONG>(bits.size()),
                             bits.data()) == std::ssize(bits);
    }

private:
    struct DeleteContext {
        void operator()(HDC context) const { DeleteDC(context); }
    };

    GdiObject m_bitmap;
    GdiObject m_ownFont;
    // Deleted first, since an object cannot be while it is selected.
    std::unique_ptr<HDC__, DeleteContext> m_context;
};

} // namespace

std::unique_ptr<TextCanvas> TextCanvas::Create(int width, int height, HFONT font)
{
    auto canvas = std::make_unique<GdiCanvas>(width, height);
    return canvas->Prepare(font) ? std::move(canvas) : nullptr;
}

} // namespace zelto
