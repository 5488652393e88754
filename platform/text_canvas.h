// Draws text, with GDI on Windows and FreeType on Linux. One thread at a time uses a canvas.
#pragma once

#include "platform/mono_bitmap.h"

#include <windows.h>

#include <memory>
#include <string_view>

namespace zelto {

class TextCanvas {
public:
    // The standard font: bold, in cells of this height.
    static constexpr wchar_t kFontFamily[] = L"Arial";
    static constexpr int kFontHeight = 28;

    // Null after a failure. Without a font it draws in the standard one. On Linux a font chooses
    // the nearest installed face by its name, weight, slant and height.
    static std::unique_ptr<TextCanvas> Create(int width, int height, HFONT font);
    virtual ~TextCanvas() = default;

    // Clears the picture and draws black lines from the top of `area`, which lies inside it. They
    // are centred, broken at line feeds and between words, and clipped.
    virtual bool Draw(std::wstring_view text, RECT area) = 0;
    const MonoBitmap& Picture() const { return m_picture; }

protected:
    TextCanvas(int width, int height) : m_picture(width, height) {}

    MonoBitmap m_picture;
};

} // namespace zelto
