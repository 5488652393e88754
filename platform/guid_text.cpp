/*
 * Writes a GUID through StringFromGUID2 into room for 38 characters and a terminator.
 */
#include "platform/guid_text.h"

namespace zelto {

std::wstring GuidText(REFGUID guid)
{
    wchar_t text[39] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

} // namespace zelto
