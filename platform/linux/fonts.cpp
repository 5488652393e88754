/*
 * Stores font descriptions behind handles and draws nothing. CreateFontW packs its arguments into
 * a LOGFONTW, and the table entry's address becomes the handle. GetObjectW copies the description
 * out and DeleteObject drops the entry, both by looking the handle up. The three share one table,
 * whose lock lets any thread call them.
 */
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>

struct HFONT__ {
    LOGFONTW description;
};

namespace {

// A handle that comes back is looked up first, so a stale or foreign one is refused.
class FontTable {
public:
    HFONT Add(const LOGFONTW& description)
    {
        auto font = std::make_unique<HFONT__>(description);
        // Read before the move, which leaves `font` empty.
        const HFONT handle = font.get();
        const std::lock_guard lock(m_lock);
        m_fonts.emplace(handle, std::move(font));
        return handle;
    }

    bool Find(HGDIOBJ object, LOGFONTW& description)
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_fonts.find(static_cast<HFONT>(object));
        if (found == m_fonts.end())
            return false;
        // Copied under the lock, since another thread may delete the font as soon as it is
        // released.
        description = found->second->description;
        return true;
    }

    bool Remove(HGDIOBJ object)
    {
        const std::lock_guard lock(m_lock);
        return m_fonts.erase(static_cast<HFONT>(object)) != 0;
    }

private:
    std::mutex m_lock;
    std::map<HFONT, std::unique_ptr<HFONT__>> m_fonts;
};

FontTable& Fonts()
{
    // Built on first use, so fonts may be made even while other globals are being initialised.
    static FontTable fonts;
    return fonts;
}

} // namespace

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW description{height,
                         width,
                         escapement,
                         orientation,
                         weight,
                         static_cast<BYTE>(italic),
                         static_cast<BYTE>(underline),
                         static_cast<BYTE>(strikeOut),
                         static_cast<BYTE>(charSet),
                         static_cast<BYTE>(outPrecision),
                         static_cast<BYTE>(clipPrecision),
                         static_cast<BYTE>(quality),
                         static_cast<BYTE>(pitchAndFamily),
                         {}};
    if (faceName) {
        // Leaves room for the closing zero, which the zeroed array already holds: of a name with
        // 40 characters the first 31 are kept.
        const size_t length = std::min<size_t>(std::wcslen(faceName), LF_FACESIZE - 1);
        std::copy_n(faceName, length, description.lfFaceName);
    }
    try {
        return Fonts().Add(description);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int GetObjectW(HGDIOBJ object, int size, void* description)
{
    constexpr int kSize = sizeof(LOGFONTW);
    LOGFONTW font;
    if (!Fonts().Find(object, font))
        return 0;
    // A null buffer asks for the size needed, but the handle must still be valid.
    if (!description)
        return kSize;
    if (size < kSize)
        return 0;
    std::memcpy(description, &font, kSize);
    return kSize;
}

BOOL DeleteObject(HGDIOBJ object)
{
    return Fonts().Remove(object);
}
