/*
 * Lends out media samples whose memory is a DirectDraw surface, locked from GetBuffer until the
 * renderer unlocks it. Prepare only records a plan of type and surface maker; Alloc carries it
 * out, and the first lock afterwards supplies the pitch that GetBuffer announces on the sample.
 * When a surface is lost, the sample offers ordinary memory instead, so upstream can go on
 * writing, and the loss is reported when the renderer asks for the surface. The plan has its own
 * lock because it is set and used on different threads.
 */
#include "graph/preview/surface_allocator.h"

#include "core/video_format.h"

#include <zelto/preview.h>

namespace zelto {
namespace {

// A sample is in one of three states: unlocked, with no pitch and no buffer; locked, with the
// surface's pitch and memory; or lost, with no pitch and m_fallback as its buffer.
class CDDMediaSample final : public Implements<CMediaSample, IVMRSurface, IDDSample> {
public:
    explicit CDDMediaSample(IMemAllocator& allocator) : Implements(allocator, std::span<BYTE>()) {}

    STDMETHODIMP_(LONG) GetSize() override { return m_size; }
    STDMETHODIMP GetPointer(BYTE** memory) override
    {
        // The buffer is empty while the surface is unlocked, so the pointer is null then and the
        // call fails.
        RETURN_IF_FAILED(SetOut(memory, m_buffer.data()));
        return *memory ? S_OK : E_UNEXPECTED;
    }

    STDMETHODIMP IsSurfaceLocked() override { return m_pitch != 0 ? S_OK : S_FALSE; }
    STDMETHODIMP LockSurface(BYTE** memory) override;
    STDMETHODIMP UnlockSurface() override;
    STDMETHODIMP GetSurface(IDirectDrawSurface7** surface) override
    {
        // After a loss the frame was written to m_fallback, so the surface does not hold it and is
        // not handed out.
        return surface && IsLost() ? DDERR_SURFACELOST : m_surface.CopyTo(surface);
    }

    STDMETHODIMP SetSurface(IDirectDrawSurface7* surface) override;
    STDMETHODIMP GetPitch(LONG* pitch) override
    {
        return pitch && m_pitch == 0 ? DDERR_NOTLOCKED : SetOut(pitch, m_pitch);
    }

private:
    void FinalRelease() override
    {
        // A sample let go before it reached the renderer is still locked. It has to be unlocked
        // before the base class takes it back.
        if (IsSurfaceLocked() == S_OK)
            UnlockSurface();
        CMediaSample::FinalRelease();
    }
    bool IsLost() const { return !m_fallback.empty(); }

    Surface m_surface;
    LONG m_size = 0;
    LONG m_pitch = 0;             // while the surface is locked
    std::vector<BYTE> m_fallback; // to be written in while the surface is lost
};

STDMETHODIMP CDDMediaSample::LockSurface(BYTE** memory)
{
    if (!memory)
        return E_POINTER;
    return Guarded([&] {
        DDSURFACEDESC2 locked = EmptySurfaceDescription();
        const HRESULT hr = m_surface->Lock(nullptr, &locked, kLockForWriting, nullptr);
        if (hr == DDERR_SURFACELOST) {
            // As large as the surface, so a writer that goes by GetSize stays inside it.
            m_fallback.resize(m_size);
            m_buffer = m_fallback;
        }
        RETURN_IF_FAILED(hr);
        // The surface can be locked again. Giving up the fallback is also what makes IsLost false.
        m_fallback = std::vector<BYTE>();
        m_pitch = locked.lPitch;
        *memory = static_cast<BYTE*>(locked.lpSurface);
        m_buffer = {*memory, static_cast<size_t>(m_size)};
        return S_OK;
    });
}

STDMETHODIMP CDDMediaSample::UnlockSurface()
{
    // The lock had failed, so there is nothing to unlock.
    if (IsLost())
        return DDERR_SURFACELOST;
    m_pitch = 0;
    m_buffer = {};
    return m_surface->Unlock(nullptr);
}

STDMETHODIMP CDDMediaSample::SetSurface(IDirectDrawSurface7* surface)
{
    if (!surface)
        return E_POINTER;
    DDSURFACEDESC2 description = EmptySurfaceDescription();
    RETURN_IF_FAILED(surface->GetSurfaceDesc(&description));
    // The product is formed in 64 bits and only the result is narrowed. A pitch of 768 with 576
    // rows at 12 bits gives 768 * 576 * 12 / 8 = 663552 bytes.
    m_size = static_cast<LONG>(LONGLONG{description.lPitch} * description.dwHeight *
                               description.ddpfPixelFormat.dwYUVBitCount / 8);
    m_surface = surface;
    return SetActualDataLength(m_size);
}

// Makes the pitch the bitmap's width while the rectangles keep the real picture. With a width of
// 720, a height of 576 and a pitch of 768, an empty rcSource becomes {0, 0, 720, 576} before
// biWidth becomes 768. A null format is passed over, so AnnouncePitch can try both kinds.
template <class Format>
void WidenToPitch(Format* format, LONG pitch)
{
    if (!format)
        return;
    BITMAPINFOHEADER& bitmap = format->bmiHeader;
    // An empty rectangle would now stand for the padding as well.
    for (RECT* area : {&format->rcSource, &format->rcTarget}) {
        if (IsRectEmpty(area))
            *area = {0, 0, bitmap.biWidth, std::abs(bitmap.biHeight)};
    }
    bitmap.biWidth = pitch;
    bitmap.biHeight = -bitmap.biHeight;
}

} // namespace

void SurfaceAllocator::Prepare(const CMediaType& type, SurfaceMaker makeSurface)
{
    const std::lock_guard lock(m_planLock);
    m_type = type;
    m_makeSurface = std::move(makeSurface);
    m_planChanged = true;
}

STDMETHODIMP SurfaceAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                         REFERENCE_TIME* stop, DWORD flags)
{
    RETURN_IF_FAILED(SetOut(sample, nullptr));
    ComPtr<IMediaSample> taken;
    RETURN_IF_FAILED(CBaseAllocator::GetBuffer(taken.Put(), start, stop, flags));
    // With this flag the caller wants the surface unlocked. No pitch is known then, and the
    // announcement waits for a later buffer.
    if (!(flags & AM_GBF_NODDSURFACELOCK)) {
        // A lost surface leaves the sample with a buffer to write in all the same.
        BYTE* memory;
        Query<IVMRSurface>(taken)->LockSurface(&memory);
        RETURN_IF_FAILED(Guarded([&] { return AnnouncePitch(taken); }));
    }
    return taken.CopyTo(sample);
}

HRESULT SurfaceAllocator::AnnouncePitch(IMediaSample* sample)
{
    const std::lock_guard lock(m_planLock);
    LONG pitch = 0;
    // A surface that could not be locked leaves it to the next one.
    if (!m_typeToAnnounce || FAILED(Query<IDDSample>(sample)->GetPitch(&pitch)))
        return S_OK;
    // Taken out as it is used, so the type goes out once for each Commit.
    CMediaType type = *std::exchange(m_typeToAnnounce, std::nullopt);
    WidenToPitch(FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo), pitch);
    WidenToPitch(FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2), pitch);
    return sample->SetMediaType(&type);
}

// Keeps the samples when neither the plan nor their count has changed. If making one fails, the
// list stays short, so a repeated request for the same count clears it and starts over.
HRESULT SurfaceAllocator::Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples)
{
    const std::lock_guard lock(m_planLock);
    if (!m_makeSurface)
        return VFW_E_NOT_CONNECTED;
    if (std::exchange(m_planChanged, false) || std::ssize(samples) != properties.cBuffers)
        samples.clear();
    const BITMAPINFOHEADER bitmap = CVideoInfoHeader2(&m_type).bmiHeader;
    while (std::ssize(samples) < properties.cBuffers) {
        Surface surface;
        RETURN_IF_FAILED(m_makeSurface({bitmap.biWidth, std::abs(bitmap.biHeight)}, surface));
        auto sample = std::make_unique<CDDMediaSample>(*this);
        RETURN_IF_FAILED(sample->SetSurface(surface));
        samples.push_back(std::move(sample));
    }
    // Set for reused samples too, so each Commit is followed by an announcement.
    m_typeToAnnounce = m_type;
    return S_OK;
}

} // namespace zelto
