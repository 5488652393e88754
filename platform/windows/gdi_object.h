// Owns a GDI bitmap or font.
#pragma once

#include <windows.h>

#include <memory>

namespace zelto {

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using GdiObject = std::unique_ptr<void, DeleteGdiObject>;

} // namespace zelto
