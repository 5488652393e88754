#include "platform/text_canvas.h"

#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cwchar>
#include <map>

namespace zelto {
namespace {

template <class T, auto kDestroy>
struct Destroy {
    void operator()(T* object) const { kDestroy(object); }
};
template <class T, auto kDestroy>
using Owned = std::unique_ptr<T, Destroy<T, kDestroy>>;

// FreeType measures in 64ths of a pixel.
constexpr int kSubpixels = 64;

// What a host's font asks for, or the standard one. Its width, angles, underline and strike-out
// are not drawn.
struct FontChoice {
    std::string family; // empty for fontconfig's default
    int weight = FW_BOLD;
    bool italic = false;
    // In pixels: of the cell (ascent and descent), or else of the em.
    int height = TextCanvas::kFontHeight;
    bool cellHeight = true;

    static FontChoice Standard() { return {.family = ToUtf8(TextCanvas::kFontFamily)}; }

    // As GDI reads it: a negative height is the em's, and 0 the standard height.
    static FontChoice Of(const LOGFONTW& font)
    {
        const LONGLONG height = std::abs(LONGLONG{font.lfHeight});
        return {.family = ToUtf8(
                    std::wstring_view(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE))),
                .weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL
                                                       : std::clamp<LONG>(font.lfWeight, 1, 1000),
                .italic = font.lfItalic != 0,
                .height = height == 0 ? TextCanvas::kFontHeight
                                      : static_cast<int>(std::min<LONGLONG>(height, kTallest)),
                .cellHeight = font.lfHeight >= 0};
    }

    // Taller than any picture that a subtitle is drawn on.
    static constexpr int kTallest = 4096;
};

// The installed font that is most like the one chosen, then others for the letters it lacks.
class Fonts {
public:
    explicit Fonts(const FontChoice& choice) : m_choice(choice)
    {
        const Owned<FcPattern, FcPatternDestroy> wanted(FcPatternCreate());
        FT_Library library = nullptr;
        if (!m_config || !wanted || !Describe(wanted.get()) || FT_Init_FreeType(&library) != 0)
            return;
        m_library.reset(library);
        FcConfigSubstitute(m_config.get(), wanted.get(), FcMatchPattern);
        FcDefaultSubstitute(wanted.get());
        FcResult result;
        m_candidates.reset(FcFontSort(m_config.get(), wanted.get(), FcTrue, nullptr, &result));
    }

    // The distance from one line to the next.
    int LineHeight()
    {
        if (m_choice.cellHeight)
            return m_choice.height;
        const FT_Size_Metrics& metrics = First()->size->metrics;
        return static_cast<int>((metrics.ascender - metrics.descender) / kSubpixels);
    }

    // Null if there is no font at all.
    FT_Face First() { return m_candidates && m_candidates->nfont > 0 ? Face(0) : nullptr; }

    // The letter in black and white, valid until the next call; null if it cannot be drawn.
    FT_GlyphSlot Glyph(wchar_t letter)
    {
        const FT_Face face = FaceFor(letter);
        const bool drawn = FT_Load_Char(face, letter, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0;
        return drawn && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? face->glyph
                                                                             : nullptr;
    }

private:
    bool Describe(FcPattern* pattern) const
    {
        const auto family = reinterpret_cast<const FcChar8*>(m_choice.family.c_str());
        return (m_choice.family.empty() || FcPatternAddString(pattern, FC_FAMILY, family)) &&
               FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(m_choice.weight)) &&
               FcPatternAddInteger(pattern, FC_SLANT,
                                   m_choice.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) &&
               FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    }

    FT_Face FaceFor(wchar_t letter)
    {
        for (int i = 0; i < m_candidates->nfont; ++i) {
            FcCharSet* letters = nullptr;
            FcPatternGetCharSet(m_candidates->fonts[i], FC_CHARSET, 0, &letters);
            if (FcCharSetHasChar(letters, letter) && Face(i))
                return Face(i);
        }
        return First();
    }

    FT_Face Face(int candidate)
    {
        const auto [entry, isNew] = m_faces.try_emplace(candidate);
        if (isNew)
            entry->second = Open(m_candidates->fonts[candidate]);
        return entry->second;
    }

    FT_Face Open(const FcPattern* font) const
    {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetString(font, FC_FILE, 0, &file);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FT_Size_RequestRec size{.type = m_choice.cellHeight ? FT_SIZE_REQUEST_TYPE_REAL_DIM
                                                            : FT_SIZE_REQUEST_TYPE_NOMINAL,
                                .height = m_choice.height * kSubpixels};
        FT_Face face = nullptr;
        if (!file || FT_New_Face(m_library.get(), reinterpret_cast<char*>(file), index, &face) != 0)
            return nullptr;
        return FT_Request_Size(face, &size) == 0 ? face : nullptr;
    }

    const FontChoice m_choice;
    const Owned<FcConfig, FcConfigDestroy> m_config{FcInitLoadConfigAndFonts()};
    Owned<FcFontSet, FcFontSetDestroy> m_candidates;
    Owned<FT_LibraryRec_, FT_Done_FreeType> m_library;
    std::map<int, FT_Face> m_faces; // the library's
};

class FreeTypeCanvas final : public TextCanvas {
public:
    FreeTypeCanvas(int width, int height, const FontChoice& font)
        : TextCanvas(width, height), m_fonts(font)
    {
    }

    bool HasFont() { return m_fonts.First(); }

    bool Draw(std::wstring_view text, RECT area) override
    {
        m_picture.FillWhite();
        const int ascent = m_fonts.First()->size->metrics.ascender / kSubpixels;
        const int lineHeight = std::max(m_fonts.LineHeight(), 1);
        for (int top = area.top; !text.empty() && top < area.bottom; top += lineHeight) {
            const std::wstring_view line = FirstLine(text, area.right - area.left);
            POINT pen{(area.left + area.right - WidthOf(line)) / 2, top + ascent};
            for (const wchar_t letter : line)
                DrawLetter(letter, pen, area);
            // The space or line feed at the break is not drawn.
            text.remove_prefix(std::min(line.size() + 1, text.size()));
        }
        return true;
    }

private:
    // As many words as fit, and at least one.
    std::wstring_view FirstLine(std::wstring_view text, int room)
    {
        text = text.substr(0, text.find(L'\n'));
        while (WidthOf(text) > room && text.rfind(L' ') != text.npos)
            text = text.substr(0, text.rfind(L' '));
        return text;
    }

    int WidthOf(std::wstring_view line)
    {
        int width = 0;
        for (const wchar_t letter : line)
            width += AdvanceOf(letter);
        return width;
    }

    int AdvanceOf(wchar_t letter)
    {
        const auto [entry, isNew] = m_advances.try_emplace(letter);
        if (const FT_GlyphSlot glyph = isNew ? m_fonts.Glyph(letter) : nullptr)
            entry->second = glyph->advance.x / kSubpixels;
        return entry->second;
    }

    void DrawLetter(wchar_t letter, POINT& pen, const RECT& clip)
    {
        if (const FT_GlyphSlot glyph = m_fonts.Glyph(letter))
            Ink(glyph->bitmap, pen.x + glyph->bitmap_left, pen.y - glyph->bitmap_top, clip);
        pen.x += AdvanceOf(letter);
    }

    void Ink(const FT_Bitmap& shape, int left, int top, const RECT& clip)
    {
        const int right = std::min<int>(left + shape.width, clip.right);
        const int bottom = std::min<int>(top + shape.rows, clip.bottom);
        for (int y = std::max(top, clip.top); y < bottom; ++y) {
            const unsigned char* row = shape.buffer + (y - top) * shape.pitch;
            for (int x = std::max(left, clip.left); x < right; ++x) {
                if (row[(x - left) / 8] & 0x80 >> (x - left) % 8)
                    m_picture.SetWhite(x, y, false);
            }
        }
    }

    Fonts m_fonts;
    std::map<wchar_t, int> m_advances;
};

} // namespace

std::unique_ptr<TextCanvas> TextCanvas::Create(int width, int height, HFONT font)
{
    LOGFONTW description;
    if (font && GetObjectW(font, sizeof description, &description) != sizeof description)
        return nullptr;
    auto canvas = std::make_unique<FreeTypeCanvas>(
        width, height, font ? FontChoice::Of(description) : FontChoice::Standard());
    return canvas->HasFont() ? std::move(canvas) : nullptr;
}

} // namespace zelto
