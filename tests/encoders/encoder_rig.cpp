/*
 * Defines the codec descriptions that the encoder tests share and builds a graph around one of
 * them. The rig creates the filter, gives it a parameter set and only then chains it behind a
 * source of pictures; its output stays open until a sink or a muxer is chained on. Failures in
 * this preparation go through Require, whereas Apply hands its HRESULT back, so that a test can
 * also expect a refusal.
 */
#include "tests/encoders/encoder_rig.h"

#include "core/object_table.h"
#include "core/param_set.h"

namespace zelto::test {

constexpr Keys::value_type kBitRate{"video.bitrate", 1'000'000};

const Codec kAvc{"Avc", CLSID_ZDAVCEncoder, {kBitRate, {"avc.system.number_threads", 2}}};
const Codec kMpeg4{"Mpeg4", CLSID_ZDMPEG4Encoder, {kBitRate, {"mpeg4.features.bi_prediction", 1}}};
const Codec kH263{"H263", CLSID_ZDMPEG4Encoder, {kBitRate, {"mpeg4.shortheader", 1}}};
const Codec kSorenson{"Sorenson",
                      CLSID_ZDMPEG4Encoder,
                      {kBitRate, {"mpeg4.shortheader", 1}, {"mpeg4.sorensonh263", 1}}};
const Codec kMjpeg{"Mjpeg", CLSID_ZDMJPGEncoder, {{"mjpg.quality", 6}}};

ComPtr<IZDParamSet> Settings(const Keys& keys, int rateControl)
{
    const auto set = NewParamSet();
    Require(SetParamInt(set, rateControl, "rate_control"));
    for (const auto& [key, value] : keys)
        Require(SetParamInt(set, value, key, kGroup));
    return set;
}

HRESULT Apply(IUnknown* filter, IZDParamSet* set)
{
    return QueryObjectParamSet(filter)->SetParamSet(set, kGroup);
}

ComPtr<IBaseFilter> NewFilter(REFCLSID clsid)
{
    ComPtr<IBaseFilter> filter;
    Require(CreateObjectInstance(clsid, filter));
    return filter;
}

Stream Cropped(Stream stream, RECT area)
{
    FormatAs<VIDEOINFOHEADER>(stream.types.at(0), FORMAT_VideoInfo)->rcSource = area;
    return stream;
}

EncoderRig::EncoderRig(const Codec& codec, Stream pictures, IZDParamSet* set)
    : encoder(NewFilter(codec.clsid))
{
    pictures.abortsOnFailure = false;
    Add(encoder);
    // The codec's keys go in with the default kConstantRate. A set from the caller replaces them
    // altogether and must bring the keys it wants.
    Require(set ? Apply(encoder, set) : Apply(encoder, Settings(codec.keys)));
    Chain({Add<TestSource>(std::move(pictures)), encoder});
}

ComPtr<RecordingSink> EncoderRig::AddSink(SinkOptions options)
{
    const auto sink = Add<RecordingSink>(std::move(options));
    Chain({encoder, sink});
    return sink;
}

} // namespace zelto::test
