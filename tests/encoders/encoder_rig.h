// One encoder filter behind a source of pictures.
#pragma once

#include "core/params.h"
#include "tests/support/graph_rig.h"

#include <zelto/classes.h>
#include <zelto/configure_encoder.h>

namespace zelto::test {

constexpr char kGroup[] = "encoder";
constexpr REFERENCE_TIME kFrameTime = kUnitsPerSecond / 25; // that of Pictures()

// The values of "rate_control".
constexpr int kAverageRate = 0, kConstantRate = 2, kFirstPass = 3, kSecondPass = 4;

using Keys = std::vector<std::pair<const char*, int>>;

struct Codec {
    const char* name;
    CLSID clsid;
    Keys keys;
};

// Each at a bit rate that keeps the test pictures close; the first two with B-frames.
extern const Codec kAvc, kMpeg4, kH263, kSorenson, kMjpeg;

// A set with the keys in kGroup.
ComPtr<IZDParamSet> Settings(const Keys& keys, int rateControl = kConstantRate);
HRESULT Apply(IUnknown* filter, IZDParamSet* set);
ComPtr<IBaseFilter> NewFilter(REFCLSID clsid);

// The stream, which has a VIDEOINFOHEADER, with that source rectangle.
Stream Cropped(Stream stream, RECT area);

class EncoderRig : public GraphRig {
public:
    // Without a set, the codec's own keys apply. The source leaves it to the encoder to report.
    explicit EncoderRig(const Codec& codec, Stream pictures = Pictures(),
                        IZDParamSet* set = nullptr);

    ComPtr<RecordingSink> AddSink(SinkOptions options = {});

    const ComPtr<IBaseFilter> encoder;
};

} // namespace zelto::test
