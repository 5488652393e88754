/*
 * Agrees on types with both neighbours and turns each input picture into an output picture.
 * SetMediaType keeps the two formats in m_in and m_out, and everything after it works from their
 * layouts. Process takes up a change of format and checks the buffer; ProcessPicture then either
 * sends the sample itself onward or has the Scaler draw it into a new one. Derived filters steer
 * this through the output kinds, the output format and the placement.
 */
#include "companion/filters/video_filter.h"

#include "baseclasses/reconnectable_pin.h"

#include <dvdmedia.h>

#include <algorithm>

namespace zelto::companion {
namespace {

// One being filled, one held back, and the rest to let the next stage run beside this one.
constexpr LONG kBuffers = 4;
constexpr LONG kAlignment = 64;

} // namespace

// Offers its own allocator first: a pin that accepts it will take anybody's samples.
class VideoFilter::Output : public CTransformOutputPin {
public:
    explicit Output(VideoFilter& filter) : CTransformOutputPin(filter), m_owner(filter)
    {
        // The order of GetMediaType thus decides, and the filter's first kind is tried before the
        // receiver's wishes.
        m_tryMyTypesFirst = true;
    }

    HRESULT DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator) override
    {
        allocator = MakeObject<CMemAllocator>();
        ALLOCATOR_PROPERTIES request = RequirementsOf(receiver);
        request.cBuffers = std::max(request.cBuffers, kBuffers);
        request.cbAlign = std::max(request.cbAlign, kAlignment);
        // The result is kept because MayForward depends on it. FALSE tells the receiver that it
        // may write into the samples. If it declines, the usual negotiation of the base class
        // takes over.
        m_owner.m_ownAllocator = SUCCEEDED(DecideBufferSize(allocator, request)) &&
                                 SUCCEEDED(receiver->NotifyAllocator(allocator, FALSE));
        return m_owner.m_ownAllocator ? S_OK
                                      : CTransformOutputPin::DecideAllocator(receiver, allocator);
    }

private:
    VideoFilter& m_owner;
};

VideoFilter::VideoFilter(IUnknown* outer, REFCLSID clsid) : Converter(outer, clsid)
{
    m_input = std::make_unique<ReconnectableInputPin<CTransformInputPin>>(*this);
    m_output = std::make_unique<Output>(*this);
}

HRESULT VideoFilter::CheckInputType(const CMediaType& type)
{
    return VideoFormat::Of(type, PINDIR_INPUT) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoFilter::CheckTransform(const CMediaType& input, const CMediaType& output)
{
    const auto in = VideoFormat::Of(input, PINDIR_INPUT),
               out = VideoFormat::Of(output, PINDIR_OUTPUT);
    // Asking for the kinds through OutputKinds lets a derived filter narrow what may be connected.
    if (!in || !out || !std::ranges::count(OutputKinds(), output.subtype, &PixelKind::subtype))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A picture that changes its size in mid-stream is scaled to the size that was agreed.
    const Area wanted = IsStopped() ? OutputFormat(*in).layout.visible : m_out.layout.visible;
    // Just the visible size has to match; the receiver may choose its own pitch and padding.
    const Area& given = out->layout.visible;
    return given.width == wanted.width && given.height == wanted.height ? S_OK
                                                                        : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoFilter::GetMediaType(int position, CMediaType& type)
{
    const auto kinds = OutputKinds();
    // Each kind is offered twice, first with VIDEOINFOHEADER2 and then with the older header:
    // positions 0 and 1 are the first kind, 2 and 3 the second.
    if (position < 0 || position >= 2 * std::ssize(kinds))
        return VFW_S_NO_MORE_ITEMS;
    VideoFormat format = OutputFormat(m_in);
    format.layout =
        PictureLayout::Tight(kinds[position / 2], format.layout.pitch, format.layout.rows);
    type = format.Type(position % 2 == 0 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo);
    return S_OK;
}

HRESULT VideoFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType& type)
{
    const auto format = VideoFormat::Of(type, direction);
    // The old format stays in place if the new type cannot be read.
    if (!format)
        return VFW_E_TYPE_NOT_ACCEPTED;
    (direction == PINDIR_INPUT ? m_in : m_out) = *format;
    return S_OK;
}

HRESULT VideoFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    request.cBuffers = std::max<LONG>(request.cBuffers, 1);
    request.cbBuffer = std::max(request.cbBuffer, static_cast<LONG>(m_out.layout.Bytes()));
    return RequireBuffers(allocator, request);
}

// Aspect, frame time and interlacing pass through; the layout is replaced by a tight one of the
// visible size, so cropping and padding end here. No side goes below 2, the least that halved
// chroma can describe.
VideoFormat VideoFilter::OutputFormat(const VideoFormat& input) const
{
    VideoFormat output = input;
    const Area& visible = input.layout.visible;
    output.layout = PictureLayout::Tight(PixelKinds().front(), std::max(visible.width, 2),
                                         std::max(visible.height, 2));
    return output;
}

HRESULT VideoFilter::StartStreaming()
{
    m_scaler.Prepare(m_in.layout, m_out.layout, Placement(), ScalingOptions());
    return Converter::StartStreaming();
}

Scaler::Options VideoFilter::ScalingOptions() const
{
    // The two fields show different moments, and scaling them together would blend their rows.
    return {m_scalingMethod, (m_in.interlace & AMINTERLACE_IsInterlaced) != 0};
}

HRESULT VideoFilter::Process(IMediaSample* sample)
{
    // A new type applies to this very sample, so it must be in m_in before the size is checked.
    // The output format stays as it is.
    if (const auto type = SampleType(sample))
        ThrowHError(SetMediaType(PINDIR_INPUT, *type));
    // Drawing reads the source by its layout, so a short buffer has to be stopped here.
    if (SampleBuffer(sample).size() < m_in.layout.Bytes())
        Fail("a sample is too small for its picture", VFW_E_BUFFER_OVERFLOW);
    return ProcessPicture(sample);
}

HRESULT VideoFilter::ProcessPicture(IMediaSample* sample)
{
    return MayForward() ? DeliverAsItIs(sample)
                        : DeliverCopy(m_in.layout, SampleBuffer(sample), InputPin().SampleProps());
}

HRESULT VideoFilter::DeliverAsItIs(IMediaSample* sample)
{
    // The input's buffer may be longer than the picture; the length is set to what the output type
    // promises.
    RETURN_IF_FAILED(sample->SetActualDataLength(static_cast<LONG>(m_out.layout.Bytes())));
    return OutputPin().Deliver(sample);
}

// With a pool of one buffer, a sample held further down would leave the stage before this one with
// nothing to fill.
bool VideoFilter::MayKeep() const
{
    ALLOCATOR_PROPERTIES pool{};
    IMemAllocator* allocator = InputPin().Allocator();
    return allocator && SUCCEEDED(allocator->GetProperties(&pool)) && pool.cBuffers > 1;
}

bool VideoFilter::MayForward() const
{
    // The sample can go on unchanged if the receiver takes other allocators' samples, the layouts
    // agree and no bars are to be drawn. It must also be writable, as the receiver was told it may
    // write. One that carries a type change is copied, so that the input's type does not travel on
    // with it.
    return m_ownAllocator && m_in.layout == m_out.layout && Placement() == m_out.layout.visible &&
           !InputPin().IsReadOnly() && MayKeep() &&
           !(InputPin().SampleProps().dwSampleFlags & AM_SAMPLE_TYPECHANGED);
}

HRESULT VideoFilter::NewOutput(ComPtr<IMediaSample>& output)
{
    RETURN_IF_FAILED(OutputPin().GetDeliveryBuffer(output));
    // The receiver can attach a new type to the buffer it hands out, for instance with another
    // pitch. It must be taken up before m_out gives the length and the layout to draw in.
    if (const auto type = SampleType(output))
        ThrowHError(SetMediaType(PINDIR_OUTPUT, *type));
    ThrowHError(output->SetActualDataLength(static_cast<LONG>(m_out.layout.Bytes())));
    return S_OK;
}

// Takes the layout as a parameter, so the picture need not lie in the input sample. NewOutput
// comes first because it may change m_out, on which the target layout and the placement depend.
HRESULT VideoFilter::DeliverCopy(const PictureLayout& layout, std::span<BYTE> picture,
                                 const AM_SAMPLE2_PROPERTIES& properties)
{
    ComPtr<IMediaSample> output;
    RETURN_IF_FAILED(NewOutput(output));
    m_scaler.Draw(layout, picture, m_out.layout, SampleBuffer(output), Placement(),
                  ScalingOptions());
    RETURN_IF_FAILED(SetSampleProperties(output, properties));
    return OutputPin().Deliver(output);
}

} // namespace zelto::companion
