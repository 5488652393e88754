/*
 * Opens a DirectDraw device on the monitor that shows a window and draws through the primary
 * surface, clipped to that window. The constructor works in a fixed order: find the monitor's
 * driver, create the device, primary surface and clipper, then note where the monitor lies on the
 * desktop. After that a caller gets a YV12 or RGB off-screen surface, fills it and passes it to
 * Blit, which moves the client rectangle to the monitor's coordinates. The library ddraw.dll is
 * loaded at the first call, so a system without it gets an error there.
 */
#include "graph/preview/display_device.h"

#include "baseclasses/result.h"
#include "core/trace.h"
#include "platform/module.h"

#include <algorithm>
#include <optional>

namespace zelto {
namespace {

constexpr DWORD kYv12 = MAKEFOURCC('Y', 'V', '1', '2');
constexpr DWORD kYv12Bits = 12;

/// Calls an export of ddraw.dll; `caller` and `callee` are for the log.
template <class Function, class... Arguments>
HRESULT CallDirectDraw(const char* name, const char* caller, const char* callee,
                       Arguments... arguments)
{
    // Never freed: surfaces may outlive every renderer.
    static const Library& library = *new Library(L"ddraw.dll");
    if (!library)
        return kPreviewLog.Fail(E_FAIL, "CPreviewRenderer::%s: cannot load ddraw.dll", caller);
    Function* function;
    if (!library.Bind(function, name))
        return kPreviewLog.Fail(E_FAIL, "CPreviewRenderer::%s: GetProcAddress \"%s\" failed",
                                caller, name);
    const HRESULT hr = function(arguments...);
    // The failure is logged here and passed on unchanged, so callers only have to return it.
    if (FAILED(hr))
        kPreviewLog.Error("CPreviewRenderer::%s: %s failed %s ", caller, callee, HResultText(hr));
    return hr;
}

// `monitor` goes in and `driver` comes out. `driver` stays empty if the monitor is not listed, or
// is listed without a GUID.
struct DriverSearch {
    HMONITOR monitor;
    std::optional<GUID> driver;
};

// TRUE asks DirectDraw for the next driver and FALSE ends the enumeration, so the first entry with
// the wanted handle decides.
BOOL WINAPI EnumDeviceCallback(GUID* driver, LPSTR, LPSTR, void* context, HMONITOR monitor)
{
    DriverSearch& search = *static_cast<DriverSearch*>(context);
    if (monitor != search.monitor)
        return TRUE;
    if (driver)
        search.driver = *driver;
    return FALSE;
}

} // namespace

DisplayDevice::DisplayDevice(HWND window) : m_window(window)
{
    // The wide form is not implemented everywhere, and the names are of no use here.
    constexpr char kEnumerate[] = "DirectDrawEnumerateExA";
    // A window that is on no monitor gives a null handle. The primary driver is listed with a null
    // handle too, so the search then ends there without a GUID.
    DriverSearch search{MonitorFromWindow(window, MONITOR_DEFAULTTONULL)};
    ThrowHError(CallDirectDraw<decltype(DirectDrawEnumerateExA)>(kEnumerate, kEnumerate, kEnumerate,
                                                                 EnumDeviceCallback, &search,
                                                                 DDENUM_ATTACHEDSECONDARYDEVICES));
    // A sole monitor may be listed only as the primary driver, which has no GUID and no handle.
    if (FAILED(InitDirectDraw(search.driver ? &*search.driver : nullptr)))
        throw HError{E_FAIL};
    // Without a GUID the origin stays 0,0, the primary monitor's corner on the desktop.
    MONITORINFO monitor{.cbSize = sizeof monitor};
    if (search.driver && GetMonitorInfoW(search.monitor, &monitor))
        m_monitorOrigin = {monitor.rcMonitor.left, monitor.rcMonitor.top};
}

HRESULT DisplayDevice::InitDirectDraw(GUID* driver)
{
    RETURN_IF_FAILED(CallDirectDraw<decltype(DirectDrawCreateEx)>(
        "DirectDrawCreateEx", "CreateDDraw", "_DirectDrawCreateEx", driver, m_directDraw.PutVoid(),
        IID_IDirectDraw7, nullptr));
    // The level has to be set before any surface is created. The multithreaded flag is needed
    // because frames are drawn on another thread than the one that sets the window.
    RETURN_IF_FAILED(
        m_directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL | DDSCL_MULTITHREADED));
    DDSURFACEDESC2 mode = EmptySurfaceDescription();
    m_directDraw->GetDisplayMode(&mode);
    // ConvertToRgb writes 32 or 16 bits to a pixel, so a display of 8 or 24 bits is refused here.
    if (const DWORD bits = mode.ddpfPixelFormat.dwRGBBitCount; bits != 32 && bits != 16)
        return DDERR_INVALIDMODE;

    // The display itself fixes the size and format of the primary surface, so only its kind is
    // given.
    DDSURFACEDESC2 primary = EmptySurfaceDescription();
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    RETURN_IF_FAILED(m_directDraw->CreateSurface(&primary, m_primary.Put(), nullptr));
    ComPtr<IDirectDrawClipper> clipper;
    RETURN_IF_FAILED(m_directDraw->CreateClipper(0, clipper.Put(), nullptr));
    // Without its clipper the surface would be the whole screen.
    RETURN_IF_FAILED(clipper->SetHWnd(0, m_window));
    // The surface takes its own reference to the clipper, so the local pointer may go.
    return m_primary->SetClipper(clipper);
}

bool DisplayDevice::OffersYv12() const
{
    DWORD count = 0;
    // The first call asks only for the count; the second fills a buffer of that length.
    m_directDraw->GetFourCCCodes(&count, nullptr);
    std::vector<DWORD> codes(count);
    return count > 0 && SUCCEEDED(m_directDraw->GetFourCCCodes(&count, codes.data())) &&
           std::ranges::count(codes, kYv12) > 0;
}

// Asks for video memory alone. Unlike RgbSurface it does not fall back on system memory, so a
// failure reaches the allocator's Commit.
HRESULT DisplayDevice::MakeYv12Surface(SIZE size, Surface& surface) const
{
    DDPIXELFORMAT format{.dwSize = sizeof format, .dwFlags = DDPF_FOURCC, .dwFourCC = kYv12};
    format.dwYUVBitCount = kYv12Bits;
    return MakeVideoSurface(size, format, DDSCAPS_VIDEOMEMORY, surface);
}

// The surface is shared: callers that ask for the same size get the same one, and each new picture
// overwrites the last.
HRESULT DisplayDevice::RgbSurface(SIZE size, Surface& surface)
{
    if (!m_rgb || size.cx != m_rgbSize.cx || size.cy != m_rgbSize.cy) {
        DDPIXELFORMAT format{.dwSize = sizeof format};
        // Taking the primary surface's format spares Blit a conversion of colours.
        RETURN_IF_FAILED(m_primary->GetPixelFormat(&format));
        // A display without acceleration has no video memory to give.
        if (FAILED(MakeVideoSurface(size, format, DDSCAPS_VIDEOMEMORY, m_rgb)))
            RETURN_IF_FAILED(MakeVideoSurface(size, format, DDSCAPS_SYSTEMMEMORY, m_rgb));
        m_rgbSize = size;
    }
    surface = m_rgb;
    return S_OK;
}

HRESULT DisplayDevice::MakeVideoSurface(SIZE size, const DDPIXELFORMAT& format, DWORD memory,
                                        Surface& surface) const
{
    DDSURFACEDESC2 description = EmptySurfaceDescription();
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    description.dwWidth = size.cx;
    description.dwHeight = size.cy;
    description.ddpfPixelFormat = format;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | memory;
    return m_directDraw->CreateSurface(&description, surface.Put(), nullptr);
}

// Blt scales when the two rectangles differ in size. DDBLT_WAIT makes it wait for a busy blitter
// instead of returning an error.
HRESULT DisplayDevice::Blit(IDirectDrawSurface7* surface, RECT source, const RECT& target)
{
    RECT placed = OnMonitor(target);
    return m_primary->Blt(&placed, surface, &source, DDBLT_WAIT, nullptr);
}

void DisplayDevice::PaintBorders(const RECT& area, const RECT& picture)
{
    // The bands are above, left, right and below, and overlap in the corners. With an area of 800
    // x 600 and a picture from 75 to 525 in height, the first covers 0 to 75 and the last 525 to
    // 600; the side bands are empty and are skipped.
    for (const RECT& band : {RECT{area.left, area.top, area.right, picture.top},
                             RECT{area.left, area.top, picture.left, area.bottom},
                             RECT{picture.right, area.top, area.right, area.bottom},
                             RECT{area.left, picture.bottom, area.right, area.bottom}}) {
        if (RECT placed = OnMonitor(band); !IsRectEmpty(&placed))
            FillBlack(&placed);
    }
}

// The window's position is read at each call, so a window that has moved is followed. A client
// area at x = 2000 on a monitor that begins at 1920 starts at 80 on that monitor's surface.
RECT DisplayDevice::OnMonitor(RECT area) const
{
    POINT origin{};
    ClientToScreen(m_window, &origin);
    OffsetRect(&area, origin.x - m_monitorOrigin.x, origin.y - m_monitorOrigin.y);
    return area;
}

// A null area means the whole surface, which the clipper cuts down to the window. The fill colour
// is left at zero, which is black.
void DisplayDevice::FillBlack(RECT* area)
{
    DDBLTFX effects{.dwSize = sizeof effects};
    m_primary->Blt(area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

} // namespace zelto
