// The DirectDraw device of the monitor that shows a window, and drawing clipped to that window.
// Rectangles are in the window's client coordinates. Only the const methods may overlap.
#pragma once

#include "baseclasses/com_ptr.h"

#include <ddraw.h>

namespace zelto {

using Surface = ComPtr<IDirectDrawSurface7>;

inline constexpr DWORD kLockForWriting = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK;

inline DDSURFACEDESC2 EmptySurfaceDescription()
{
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.ddpfPixelFormat.dwSize = sizeof description.ddpfPixelFormat;
    return description;
}

class DisplayDevice {
public:
    /// Throws HError; E_FAIL for a display that has neither 16 nor 32 bits to a pixel.
    explicit DisplayDevice(HWND window);

    HWND Window() const { return m_window; }
    bool OffersYv12() const;
    HRESULT MakeYv12Surface(SIZE size, Surface& surface) const;
    /// The one surface in the display's own format; it is made again when the size changes.
    HRESULT RgbSurface(SIZE size, Surface& surface);

    HRESULT Blit(IDirectDrawSurface7* surface, RECT source, const RECT& target);
    /// Paints black all of `area` that is outside `picture`.
    void PaintBorders(const RECT& area, const RECT& picture);
    void PaintAllBlack() { FillBlack(nullptr); }
    HRESULT RestoreSurfaces() { return m_directDraw->RestoreAllSurfaces(); }

private:
    HRESULT InitDirectDraw(GUID* driver);
    HRESULT MakeVideoSurface(SIZE size, const DDPIXELFORMAT& format, DWORD memory,
                             Surface& surface) const;
    RECT OnMonitor(RECT area) const;
    void FillBlack(RECT* area);

    const HWND m_window;
    POINT m_monitorOrigin{};
    ComPtr<IDirectDraw7> m_directDraw;
    Surface m_primary;
    Surface m_rgb;
    SIZE m_rgbSize{};
};

} // namespace zelto
