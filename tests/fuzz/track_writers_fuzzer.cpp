// The writers that parse their streams. The first byte picks one and the second how the rest is cut
// into samples; a sample's last byte is also its time, or says that it has none.

#include "mp4/muxer.h"
#include "tests/mp4/formats.h"

#include <zelto/foreign/media_subtypes.h>

#include <cstdlib>

using namespace zelto;
using namespace zelto::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CMediaType kTypes[] = {
        VideoType(kSubtypeH264, FORMAT_VideoInfo2), AudioType(kSubtypeWaveMp3, 48000),
        AudioType(kSubtypeWaveAc3, 48000), SubpictureType(MEDIATYPE_DVD_ENCRYPTED_PACK)};
    if (size < 2)
        return 0;
    ComPtr<IStream> stream;
    CMuxer core;
    CMuxerBaseTrack* track = core.AddTrack(kTypes[data[0] % std::size(kTypes)]);
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !core.Open(stream))
        std::abort();
    track->SetPalette({});

    const size_t sampleSize = data[1] == 0 ? 2048 : data[1];
    for (ByteSpan rest{data + 2, size - 2}; !rest.empty();) {
        // A copy of its own, so that a read beyond the sample is caught.
        const ByteVector sample(rest.begin(), rest.begin() + std::min(rest.size(), sampleSize));
        rest = rest.subspan(sample.size());
        TrackInput input{sample};
        if (sample.back() % 4 != 1)
            input.start = static_cast<int8_t>(sample.back()) * kFrameTime;
        track->Write(input);
    }
    core.Close();
    return 0;
}
