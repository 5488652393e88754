// CSubPicEncoder draws a subtitle entry and codes it as a DVD subpicture unit. One thread at a time
// calls it.
#pragma once

#include "platform/text_canvas.h"

#include <zelto/subtitles.h>

namespace zelto {

class CSubPicEncoder {
public:
    HRESULT Create(LONG width, LONG height, HFONT font);
    void Destroy();
    /// The entry's text is terminated. The unit is valid until the next call, and may be empty.
    HRESULT Render(const SubtitleEntry& entry, std::span<BYTE>& unit);

private:
    std::unique_ptr<TextCanvas> m_canvas;
    std::vector<BYTE> m_unit;
};

} // namespace zelto
