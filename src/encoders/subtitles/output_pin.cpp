/*
 * Sends the entries of a subtitle engine downstream, timed by the video. m_next holds a copy of
 * the entry to send next, and FollowVideo compares its start with each picture's. When it is due,
 * the engine encodes it, the unit goes out in a sample, and MoveTo fetches the next one. A new
 * segment or a new engine goes back to entry 0. The palette travels apart from the units, as a
 * property set on the connected pin.
 */
#include "encoders/subtitles/output_pin.h"

#include "baseclasses/sample.h"
#include "encoders/subtitles/engine.h"
#include "encoders/subtitles/unit_coder.h"

#include <dvdmedia.h>

namespace zelto {
namespace {

constexpr LONG kWidth = 720;
constexpr LONG kHeight = 576;
constexpr int kFramesPerSecond = 25;
constexpr DWORD kWhite = 0xFFFFFF;

// Stays in the pin's own engine until that is replaced or its list is cleared, as by loading a
// file.
constexpr SubtitleEntry kGreeting{.start = 0,
                                  .duration = 2 * kUnitsPerSecond,
                                  .text = {u"ZeltoDigital"},
                                  .left = 0,
                                  .top = 0.8f,
                                  .right = 1,
                                  .bottom = 1,
                                  .color = kWhite};

CMediaType SubpictureType()
{
    // A row of one-bit pixels is padded to 4 bytes: (720 + 31) / 32 * 4 = 92 bytes, and 92 * 576 =
    // 52,992 for the picture.
    constexpr DWORD kImageSize = (kWidth + 31) / 32 * 4 * kHeight;
    VIDEOINFOHEADER2 format{};
    format.rcSource = format.rcTarget = {0, 0, kWidth, kHeight};
    format.dwBitRate = kImageSize * kFramesPerSecond;
    format.AvgTimePerFrame = kUnitsPerSecond / kFramesPerSecond;
    format.dwPictAspectRatioX = 4;
    format.dwPictAspectRatioY = 3;
    format.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                        .biWidth = kWidth,
                        .biHeight = kHeight,
                        .biPlanes = 1,
                        .biBitCount = 1,
                        .biSizeImage = kImageSize};
    CMediaType type(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE);
    type.SetFormat(FORMAT_VideoInfo2, format);
    type.SetSampleSize(kImageSize);
    return type;
}

// By ITU-R BT.601. A DVD's palette has Cr before Cb, whatever the record calls them.
AM_DVD_YUV PaletteColor(DWORD rgb)
{
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    // For white, Y is (859 * 255 + 16,000) / 1000 = 235, and in both color parts the factors
    // cancel out and leave 128. The offsets keep every sum positive and within a byte.
    const auto level = [](int thousandths) { return static_cast<BYTE>(thousandths / 1000); };
    return {0xFF, level(257 * r + 504 * g + 98 * b + 16'000),
            level(439 * r - 368 * g - 71 * b + 128'000),
            level(-148 * r - 291 * g + 439 * b + 128'000)};
}

} // namespace

CSubpictureOutputPin::CSubpictureOutputPin(CBaseFilter& filter, std::wstring name)
    : Implements(filter, std::move(name)), m_engine(MakeObject<CSubpic>()), m_textColor(kWhite)
{
    ThrowHError(m_engine->Create(kWidth, kHeight, nullptr));
    ThrowHError(m_engine->AddEntry(&kGreeting));
}

STDMETHODIMP CSubpictureOutputPin::SetSubtitle(ISubtitle* subtitle)
{
    CAutoLock lock(Filter().StateLock());
    // The streaming thread uses m_engine without taking this lock, so the engine may change only
    // while the filter is stopped.
    if (!Filter().IsStopped())
        return VFW_E_WRONG_STATE;
    ComPtr<ISubpic> engine;
    RETURN_IF_FAILED(Query(subtitle, engine));
    m_engine = std::move(engine);
    MoveTo(0);
    // S_FALSE means that the engine was taken but gave no first entry.
    return m_next ? S_OK : S_FALSE;
}

STDMETHODIMP CSubpictureOutputPin::GetSubtitle(ISubtitle** subtitle)
{
    CAutoLock lock(Filter().StateLock());
    return Filter().IsStopped() ? m_engine.CopyTo(subtitle) : VFW_E_WRONG_STATE;
}

HRESULT CSubpictureOutputPin::CheckMediaType(const CMediaType& type)
{
    const bool fits = type.majortype == MEDIATYPE_Video &&
                      type.subtype == MEDIASUBTYPE_DVD_SUBPICTURE &&
                      type.formattype == FORMAT_VideoInfo2;
    // The refusal is a success code, so a caller has to compare with S_OK and not use SUCCEEDED.
    return fits ? S_OK : S_FALSE;
}

HRESULT CSubpictureOutputPin::GetMediaType(int position, CMediaType& type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    type = SubpictureType();
    return S_OK;
}

HRESULT CSubpictureOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                               ALLOCATOR_PROPERTIES& request)
{
    // With a single buffer, the next unit waits until the last sample has been let go downstream.
    request.cBuffers = 1;
    request.cbBuffer = kMaxSubpictureUnitSize;
    return RequireBuffers(allocator, request);
}

HRESULT CSubpictureOutputPin::CompleteConnect(IPin* peer)
{
    RETURN_IF_FAILED(CBaseOutputPin::CompleteConnect(peer));
    SendPalette();
    SetPeerProperty(AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, BOOL{TRUE});
    return S_OK;
}

HRESULT CSubpictureOutputPin::Active()
{
    // Each run sends its segment and palette anew.
    m_segmentSent = m_paletteSent = false;
    return CBaseOutputPin::Active();
}

HRESULT CSubpictureOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                                double rate)
{
    m_segmentSent = true;
    MoveTo(0);
    return CBaseOutputPin::DeliverNewSegment(start, stop, rate);
}

void CSubpictureOutputPin::FollowVideo(IMediaSample* picture)
{
    REFERENCE_TIME start = 0, stop = 0;
    if (!IsConnected() || FAILED(picture->GetTime(&start, &stop)))
        return;
    // The video may come without a segment. Making one here also fetches the first entry, so it
    // has to come before m_next is looked at.
    if (!m_segmentSent)
        DeliverNewSegment(start, stop, 1.0);
    // An entry that starts at 500,000 is held at the picture of 400,000 and goes with the one of
    // 800,000. At most one goes per picture, so others that are due follow on the next pictures.
    if (!m_next || m_next->start > start)
        return;
    // The palette has one text color for the run, that of the first entry sent, and has to be
    // there before the unit that uses it.
    if (!std::exchange(m_paletteSent, true)) {
        m_textColor = m_next->color;
        SendPalette();
    }
    DeliverEntry(*m_next);
    MoveTo(m_index + 1);
}

void CSubpictureOutputPin::MoveTo(LONG index)
{
    m_index = index;
    // GetEntry fails for an index past the end. The empty m_next then stops FollowVideo until a
    // segment or an engine starts the list again.
    if (FAILED(m_engine->GetEntry(index, &m_next.emplace())))
        m_next.reset();
}

HRESULT CSubpictureOutputPin::DeliverEntry(const SubtitleEntry& entry)
{
    LONG size = 0;
    BYTE* unit = nullptr;
    RETURN_IF_FAILED(m_engine->Encode(&entry, &size, &unit));
    // An empty unit is no failure, but it takes no buffer and sends nothing.
    if (size <= 0)
        return S_FALSE;
    ComPtr<IMediaSample> sample;
    RETURN_IF_FAILED(GetDeliveryBuffer(sample));
    // A copy, because SetTime takes a pointer to a value that is not const. The sample gets a
    // start time only.
    REFERENCE_TIME start = entry.start;
    RETURN_IF_FAILED(sample->SetTime(&start, nullptr));
    RETURN_IF_FAILED(sample->SetSyncPoint(TRUE));
    RETURN_IF_FAILED(SetSampleData(sample, {unit, static_cast<size_t>(size)}));
    return Deliver(sample);
}

void CSubpictureOutputPin::SendPalette()
{
    AM_PROPERTY_SPPAL palette{};
    // Entry 0 is black: Y is 16, and both color parts are at their middle, 128.
    palette.sppal[0] = {0, 0x10, 0x80, 0x80};
    palette.sppal[kTextPaletteEntry] = PaletteColor(m_textColor);
    SetPeerProperty(AM_PROPERTY_DVDSUBPIC_PALETTE, palette);
}

// A peer that does not take the property still gets the subpictures.
template <class Value>
void CSubpictureOutputPin::SetPeerProperty(DWORD id, Value value)
{
    // The peer gets the raw bytes of `value` and their number, so the type passed in must be
    // exactly the property's own.
    if (const auto properties = Query<IKsPropertySet>(GetConnected()))
        properties->Set(AM_KSPROPSETID_DvdSubPic, id, nullptr, 0, &value, sizeof value);
}

} // namespace zelto
