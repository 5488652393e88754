/*
 * Draws YV12 frames letterboxed into a window, either from YV12 surfaces in video memory or by
 * converting each frame to the display's RGB format. The input pin settles which way while it
 * connects: it insists on its own surface allocator, or makes sure that an RGB surface can be had.
 * A frame then goes from the pin's Receive through the base class, which times it, to
 * DoRenderSample and Draw. The window has to be set before the pin can connect, and can change
 * only while the filter is stopped. Device, type and client area are shared between the host's and
 * the streaming thread under m_drawingLock.
 */
#include "graph/preview/preview_renderer.h"

#include "baseclasses/class_factory.h"
#include "colorconv/picture.h"
#include "core/video_format.h"
#include "graph/preview/surface_allocator.h"
#include "graph/preview/video_renderer.h"
#include "graph/preview_pin.h"
#include "simd/processor.h"

#include <zelto/classes.h>
#include <zelto/preview.h>

namespace zelto {
namespace {

constexpr COLORREF kBlack = 0;

// An empty extent stands for the whole bitmap, and each axis is judged alone. An rcSource of zeros
// with a bitmap of 720 x -576 first becomes {0, 0, 720, 0} and then {0, 0, 720, 576}; the sign of
// the height only tells the order of rows.
RECT SourceRect(const VIDEOINFOHEADER2& format)
{
    RECT source = format.rcSource;
    if (source.right == source.left)
        source = {0, source.top, std::abs(format.bmiHeader.biWidth), source.bottom};
    if (source.bottom == source.top)
        source = {source.left, 0, source.right, std::abs(format.bmiHeader.biHeight)};
    return source;
}

// The stated ratio counts only if both halves are there. Otherwise pixels are taken as square and
// the source rectangle gives the ratio.
AspectRatio PictureAspect(const VIDEOINFOHEADER2& format)
{
    if (format.dwPictAspectRatioX != 0 && format.dwPictAspectRatioY != 0)
        return {format.dwPictAspectRatioX, format.dwPictAspectRatioY};
    const RECT source = SourceRect(format);
    // Both sides are made unsigned before the subtraction, so extreme coordinates cannot overflow
    // a LONG.
    return {DWORD(source.right) - DWORD(source.left), DWORD(source.bottom) - DWORD(source.top)};
}

/// The largest rectangle of that aspect, in the middle of a client area.
RECT Letterbox(const RECT& area, AspectRatio aspect)
{
    // Avoids a division by zero; Draw skips the frame when it gets the empty rectangle.
    if (aspect.x == 0 || aspect.y == 0)
        return {};
    // Full width is tried first, and full height if that is too tall. Adding half the divisor
    // rounds to the nearest pixel. For 1000 x 500 and 16:9 the height would be 563, so it becomes
    // 500 and the width 889; left is 111 / 2 = 55, and the result is {55, 0, 944, 500}.
    LONGLONG width = area.right, height = (width * aspect.y + aspect.x / 2) / aspect.x;
    if (height > area.bottom) {
        height = area.bottom;
        width = (height * aspect.x + aspect.y / 2) / aspect.y;
    }
    const LONG left = LONG(area.right - width) / 2, top = LONG(area.bottom - height) / 2;
    return {left, top, left + LONG(width), top + LONG(height)};
}

// The format has to say that it is interlaced, and neither its display mode nor the sample itself
// may ask for the fields to be woven together.
bool IsInterlaced(const VIDEOINFOHEADER2& format, IMediaSample* sample)
{
    const DWORD flags = format.dwInterlaceFlags;
    return flags & AMINTERLACE_IsInterlaced &&
           (flags & AMINTERLACE_DisplayModeMask) != AMINTERLACE_DisplayModeWeaveOnly &&
           !(SampleProperties(sample).dwTypeSpecificFlags & kSampleWeave);
}

// Converts the whole stored frame, padding included, into the device's shared RGB surface. That is
// why the width is the stride; Draw later cuts the picture out with SourceRect.
HRESULT ConvertToRgb(IMediaSample* sample, const CMediaType& type, DisplayDevice& device,
                     Surface& surface)
{
    const PlanarFrame frame = PlanarFrame::Of(type);
    const std::span<BYTE> data = SampleBuffer(sample);
    // The conversion trusts the sizes in the type, so a shorter buffer has to be turned away
    // before it is read.
    if (data.size() < frame.Bytes())
        return VFW_E_BUFFER_UNDERFLOW;
    const colorconv::PictureDesc source{.width = LONG(frame.stride),
                                        .height = LONG(frame.rows),
                                        .stride = LONG(frame.stride),
                                        .interlaced =
                                            IsInterlaced(CVideoInfoHeader2(&type), sample),
                                        .data = data.data()};
    RETURN_IF_FAILED(device.RgbSurface({source.width, source.height}, surface));

    DDSURFACEDESC2 locked = EmptySurfaceDescription();
    RETURN_IF_FAILED(surface->Lock(nullptr, &locked, kLockForWriting, nullptr));
    const colorconv::PictureDesc target{.stride = locked.lPitch,
                                        .data = static_cast<BYTE*>(locked.lpSurface)};
    // The surface has the display's own format, and DisplayDevice admits only displays of 32 or 16
    // bits.
    if (locked.ddpfPixelFormat.dwRGBBitCount == 32)
        colorconv::ConvertYV12ToRGB32(&target, &source);
    else if (locked.ddpfPixelFormat.dwRGBBitCount == 16)
        colorconv::ConvertYV12ToRGB565(&target, &source);
    // A locked surface cannot be blitted, so this has to come before Draw calls Blit.
    return surface->Unlock(nullptr);
}

class CPreviewRenderer;

// Where the display has YV12 surfaces, it insists that the connection use them.
class CRendererPin final : public CRendererInputPin {
public:
    explicit CRendererPin(CPreviewRenderer& owner);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override { return DisconnectInternal(); }
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;

    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CheckMediaType(const CMediaType& type) override;
    HRESULT SetMediaType(const CMediaType& type) override;
    HRESULT CompleteConnect(IPin*) override;

    /// Has the next Commit make its surfaces on the renderer's present device.
    void PrepareSurfaces();

private:
    bool UsesSurfaces();

    CPreviewRenderer& m_owner;
    CMediaType m_agreed; // samples may change the pin's type since
    SurfaceAllocator m_surfaces{static_cast<IPin*>(this)};
};

// Always fills the window's whole client area, letterboxed on black. The setters accept just the
// values that say so and answer E_NOTIMPL to others.
class CPreviewRenderer final
    : public Implements<CBaseVideoRenderer, IVMRWindowlessControl, IZDPreview> {
public:
    explicit CPreviewRenderer(IUnknown* outer) : Implements(outer, CLSID_ZDPreviewRenderer) {}

    /// Null without a window.
    std::shared_ptr<const DisplayDevice> Device();
    void SetDrawingType(const CMediaType& type);
    /// Drawing would make it too, but could no longer refuse the connection.
    HRESULT PrepareRgbSurface();

    STDMETHODIMP SetWindow(HWND window) override { return IsWindow(window) ? S_OK : E_INVALIDARG; }

    STDMETHODIMP GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectX,
                                    LONG* aspectY) override;
    STDMETHODIMP SetVideoPosition(const LPRECT source, const LPRECT target) override;
    STDMETHODIMP GetVideoPosition(RECT* source, RECT* target) override;
    STDMETHODIMP SetVideoClippingWindow(HWND window) override;
    STDMETHODIMP RepaintVideo(HWND window, HDC) override;

    STDMETHODIMP GetAspectRatioMode(DWORD* mode) override
    {
        return SetOut(mode, VMR_ARMODE_LETTER_BOX);
    }
    STDMETHODIMP SetAspectRatioMode(DWORD mode) override
    {
        return mode == VMR_ARMODE_LETTER_BOX ? S_OK : E_NOTIMPL;
    }
    STDMETHODIMP GetBorderColor(COLORREF* color) override { return SetOut(color, kBlack); }
    STDMETHODIMP SetBorderColor(COLORREF color) override
    {
        return color == kBlack ? S_OK : E_NOTIMPL;
    }
    STDMETHODIMP DisplayModeChanged() override { return S_FALSE; }
    STDMETHODIMP GetMinIdealVideoSize(LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMaxIdealVideoSize(LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentImage(BYTE**) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorKey(COLORREF) override { return E_NOTIMPL; }
    STDMETHODIMP GetColorKey(COLORREF*) override { return E_NOTIMPL; }

private:
    CRendererInputPin& InputPin() override { return m_pin; }
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT Draw(IMediaSample* sample);
    // To be called with m_drawingLock held, since it reads m_device.
    HWND Window() const { return m_device ? m_device->Window() : nullptr; }

    // Built before the mutex and the fields below, so the pin's constructor may keep the reference
    // to its owner but must not call it.
    CRendererPin m_pin{*this};

    std::mutex m_drawingLock; // guards what follows
    std::shared_ptr<DisplayDevice> m_device;
    CMediaType m_type;
    RECT m_client{};
    // Set by a new type, a new window or a repaint, and cleared by the next frame that has a
    // picture to show.
    bool m_bordersDue = true;
    // Set when drawing reports a lost surface. It stays set until RepaintVideo restores the
    // surfaces or a window is set anew.
    bool m_surfaceLost = false;
};

CRendererPin::CRendererPin(CPreviewRenderer& owner)
    : CRendererInputPin(owner, L"Renderer Input"), m_owner(owner)
{
    m_canReconnectWhenActive = true;
}

// Lets a query on the pin for IMemAllocator find the surface allocator that is its member.
HRESULT CRendererPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    return iid == __uuidof(IMemAllocator)
               ? m_surfaces.NonDelegatingQueryInterface(iid, object)
               : CRendererInputPin::NonDelegatingQueryInterface(iid, object);
}

STDMETHODIMP CRendererPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    // An upstream filter may change the format while active by connecting again to the connected
    // pin. The new type is checked first, and only then is the old connection dropped, so that the
    // base class finds the pin free.
    if (connector && type && !Filter().IsStopped()) {
        // A type that is refused leaves the connection as it is.
        if (QueryAccept(type) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        Disconnect();
    }
    return CRendererInputPin::ReceiveConnection(connector, type);
}

STDMETHODIMP CRendererPin::GetAllocator(IMemAllocator** allocator)
{
    return Guarded([&] {
        if (UsesSurfaces())
            return ComPtr(&m_surfaces).CopyTo(allocator);
        // Done before an allocator is handed out, so that a display which cannot supply the
        // surface is found out while connecting and not at the first frame.
        RETURN_IF_FAILED(m_owner.PrepareRgbSurface());
        return CRendererInputPin::GetAllocator(allocator);
    });
}

STDMETHODIMP CRendererPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    return Guarded([&] {
        // Another allocator's samples are ordinary memory, so they are refused when the display
        // offers YV12 or when the RGB surface they need cannot be made. Null and the pin's own
        // allocator go straight to the base class.
        const bool refused = allocator && allocator != &m_surfaces &&
                             (UsesSurfaces() || FAILED(m_owner.PrepareRgbSurface()));
        return refused ? E_FAIL : CRendererInputPin::NotifyAllocator(allocator, readOnly);
    });
}

STDMETHODIMP CRendererPin::Receive(IMediaSample* sample)
{
    // GetBuffer handed the surface out locked, and it has to be unlocked before it can be blitted.
    // This comes ahead of the base class, which may hold the sample until it is due. Samples in
    // ordinary memory lack the interface and pass through.
    const auto surface = Query<IVMRSurface>(sample);
    if (surface && surface->IsSurfaceLocked() == S_OK)
        surface->UnlockSurface();
    return CRendererInputPin::Receive(sample);
}

// Without a window there is no device to ask for surfaces, so no connection can be made.
HRESULT CRendererPin::CheckConnect(IPin* peer)
{
    return m_owner.Device() ? CRendererInputPin::CheckConnect(peer) : VFW_E_WRONG_STATE;
}

HRESULT CRendererPin::CheckMediaType(const CMediaType& type)
{
    const bool accepted = type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_YV12 &&
                          PlanarFrame::Of(type).Bytes() > 0;
    return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Also reached from Receive when a sample carries a type, so the drawing type changes just before
// the frame it belongs to.
HRESULT CRendererPin::SetMediaType(const CMediaType& type)
{
    m_owner.SetDrawingType(type);
    return CRendererInputPin::SetMediaType(type);
}

HRESULT CRendererPin::CompleteConnect(IPin*)
{
    // Kept apart because the allocator's first sample announces a type as wide as the surface
    // pitch. Surfaces made again from that type would take the padding for picture.
    m_agreed = CurrentMediaType();
    PrepareSurfaces();
    return S_OK;
}

void CRendererPin::PrepareSurfaces()
{
    // Nothing is made yet; the allocator calls this at Commit. The captured pointer keeps the
    // device alive until the next call replaces it, and a null one makes Commit fail.
    m_surfaces.Prepare(m_agreed, [device = m_owner.Device()](SIZE size, Surface& surface) {
        return device ? device->MakeYv12Surface(size, surface) : VFW_E_WRONG_STATE;
    });
}

bool CRendererPin::UsesSurfaces()
{
    const auto device = m_owner.Device();
    return device && device->OffersYv12();
}

// The caller gets a share of the device and may use it after the lock is gone, even if the window
// changes meanwhile. It is const because only the const methods may overlap with drawing.
std::shared_ptr<const DisplayDevice> CPreviewRenderer::Device()
{
    const std::lock_guard lock(m_drawingLock);
    return m_device;
}

void CPreviewRenderer::SetDrawingType(const CMediaType& type)
{
    const std::lock_guard lock(m_drawingLock);
    m_type = type;
    // The new type may have another aspect, which moves the edges of the picture.
    m_bordersDue = true;
}

HRESULT CPreviewRenderer::PrepareRgbSurface()
{
    const std::lock_guard lock(m_drawingLock);
    const PlanarFrame frame = PlanarFrame::Of(m_type);
    // The result is dropped on purpose: the device keeps the surface, and ConvertToRgb gets the
    // same one when it asks for that size.
    Surface surface;
    return m_device ? m_device->RgbSurface({LONG(frame.stride), LONG(frame.rows)}, surface)
                    : VFW_E_WRONG_STATE;
}

STDMETHODIMP CPreviewRenderer::GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectX,
                                                  LONG* aspectY)
{
    if (!m_pin.IsConnected())
        return VFW_E_NOT_CONNECTED;
    const std::lock_guard lock(m_drawingLock);
    const CVideoInfoHeader2 format(&m_type);
    const RECT source = SourceRect(format);
    // The caller may leave out any of them.
    SetOut(width, source.right - source.left);
    SetOut(height, source.bottom - source.top);
    SetOut(aspectX, PictureAspect(format).x);
    SetOut(aspectY, PictureAspect(format).y);
    return S_OK;
}

STDMETHODIMP CPreviewRenderer::SetVideoPosition(const LPRECT source, const LPRECT target)
{
    if (source)
        return E_NOTIMPL;
    if (!target)
        return S_OK;
    const std::lock_guard lock(m_drawingLock);
    // The client area is read afresh, so this call is also how the renderer learns of a new window
    // size. The target is then accepted only if it equals that area.
    GetClientRect(Window(), &m_client);
    return EqualRect(target, &m_client) ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CPreviewRenderer::GetVideoPosition(RECT* source, RECT* target)
{
    const std::lock_guard lock(m_drawingLock);
    SetOut(source, SourceRect(CVideoInfoHeader2(&m_type)));
    SetOut(target, m_client);
    return S_OK;
}

// Changes the device under the state lock, then the drawing lock. If DisplayDevice throws, the
// renderer is left without a device and Guarded turns the exception into the result.
STDMETHODIMP CPreviewRenderer::SetVideoClippingWindow(HWND window)
{
    CAutoLock stateLock(StateLock());
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    const HRESULT hr = Guarded([&] {
        const std::lock_guard lock(m_drawingLock);
        m_device.reset();
        m_client = {};
        m_bordersDue = true;
        m_surfaceLost = false;
        if (window) {
            m_device = std::make_shared<DisplayDevice>(window);
            GetClientRect(window, &m_client);
        }
        return S_OK;
    });
    // Runs after a failure too, because the allocator's plan still holds the old device and has to
    // let it go. It stays outside the block above since PrepareSurfaces calls Device, which takes
    // m_drawingLock again.
    return Guarded([&] {
        m_pin.PrepareSurfaces();
        return hr;
    });
}

STDMETHODIMP CPreviewRenderer::RepaintVideo(HWND window, HDC)
{
    {
        // The lock ends with this block. RenderCurrentSample comes back through DoRenderSample,
        // which takes the same mutex and would wait for itself.
        const std::lock_guard lock(m_drawingLock);
        if (!m_device || window != Window())
            return E_INVALIDARG;
        m_bordersDue = true;
        // Lost surfaces cannot be drawn to until they are restored. If that fails the mark stays,
        // and the next repaint tries again.
        if (m_surfaceLost)
            RETURN_IF_FAILED(m_device->RestoreSurfaces());
        m_surfaceLost = false;
        if (IsStopped())
            m_device->PaintAllBlack();
    }
    // While the filter runs, the next frame does it.
    return State() == State_Paused ? RenderCurrentSample() : S_OK;
}

// The base class calls this with its frame lock held, so the order is frame lock first, then
// m_drawingLock.
HRESULT CPreviewRenderer::DoRenderSample(IMediaSample* sample)
{
    const std::lock_guard lock(m_drawingLock);
    const HRESULT hr = m_device ? Draw(sample) : VFW_E_WRONG_STATE;
    m_surfaceLost |= hr == DDERR_SURFACELOST;
    return hr;
}

HRESULT CPreviewRenderer::Draw(IMediaSample* sample)
{
    Surface surface;
    // The sample decides the way, not the display: one with a surface is blitted as it is, any
    // other is converted first. A surface lost while it was being written shows up here as
    // DDERR_SURFACELOST.
    if (const auto inVideoMemory = Query<IVMRSurface>(sample))
        RETURN_IF_FAILED(inVideoMemory->GetSurface(surface.Put()));
    else
        RETURN_IF_FAILED(ConvertToRgb(sample, m_type, *m_device, surface));

    const CVideoInfoHeader2 format(&m_type);
    const RECT picture = Letterbox(m_client, PictureAspect(format));
    // Happens when the client area is empty, as for a minimized window. The borders stay due for
    // the next frame that can be seen.
    if (IsRectEmpty(&picture))
        return S_OK;
    if (std::exchange(m_bordersDue, false))
        m_device->PaintBorders(m_client, picture);
    return m_device->Blit(surface, SourceRect(format), picture);
}

} // namespace

// A processor without MMX is turned away before any object is made.
HRESULT CreatePreviewRenderer(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return simd::DetectFeatures().mmx ? Create<CPreviewRenderer>(outer, object)
                                      : VFW_E_PROCESSOR_NOT_SUITABLE;
}

} // namespace zelto
