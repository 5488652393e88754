/*
 * Runs the CLSID_ZDMediaTypeAdj filter behind a test source, feeds it settings as text and checks
 * the media types that come out on its output pin. The rig connects the source on construction; a
 * test then applies settings, adds a sink or a further filter where it needs one, and runs the
 * graph. Most checks go through a short text form of a type, so that one comparison covers
 * rectangle, aspect and interlace flags. The filter rewrites types and leaves sample data alone,
 * so the streaming tests compare allocators and bytes as well.
 */
#include "core/param_set.h"
#include "core/video_format.h"
#include "tests/graph/filter_behind_source.h"
#include "tests/graph/settings_text.h"

#include <zelto/classes.h>
#include <zelto/media_type_adjustment.h>

#include <gmock/gmock.h>

#include <cstring>

namespace zelto::test {
namespace {

struct AdjustmentRig : FilterBehindSource {
    explicit AdjustmentRig(Stream stream = Pictures())
        : FilterBehindSource(std::move(stream), CLSID_ZDMediaTypeAdj)
    {
    }

    // Gives back the HRESULT instead of requiring success, because one test expects a refusal
    // while the graph is paused. The section name "mediatype" goes along as an argument, so the
    // settings text needs no section prefix of its own.
    HRESULT Apply(const std::string& settings)
    {
        const ComPtr<IZDParamSet> set = NewParamSet();
        WriteSettings(set, settings, "mediatype");
        return Query<IZDObjectParamSet>(filter)->SetParamSet(set, nullptr);
    }
    std::vector<CMediaType> Offered() const
    {
        std::vector<CMediaType> types;
        Require(GetMediaTypes(Pin(L"Out"), types));
        return types;
    }
};

// The trailing space matters: callers append further settings directly to the result.
std::string CropTo(int left, int top, int right, int bottom)
{
    return Format("video.crop.rect.left=%d video.crop.rect.top=%d video.crop.rect.right=%d "
                  "video.crop.rect.bottom=%d ",
                  left, top, right, bottom);
}

// "SOURCE-RECTANGLE ASPECT INTERLACE-FLAGS".
std::string Describe(const CMediaType& type)
{
    const auto* format = FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2);
    if (!format)
        return "no VIDEOINFOHEADER2";
    const RECT& r = format->rcSource;
    // A rewritten type has to carry the same rectangle as source and target; the text shows one of
    // them, so a difference is reported here.
    EXPECT_EQ(std::memcmp(&r, &format->rcTarget, sizeof r), 0);
    return Format("%d,%d,%d,%d %u:%u %u", r.left, r.top, r.right, r.bottom,
                  format->dwPictAspectRatioX, format->dwPictAspectRatioY, format->dwInterlaceFlags);
}

// Needs a connected pin, as ConnectionMediaType fails on one that is not.
CMediaType TypeOf(IPin* pin)
{
    CMediaType type;
    Require(pin->ConnectionMediaType(type.Put()));
    return type;
}

TEST(MediaTypeAdjustment, CropsKeepsThePixelAspectAndAligns)
{
    const std::string interlaced =
        "mediatype.interlaced.overwrite.on=1 mediatype.interlaced.overwrite.flags=5";
    // The aspect follows from the requested rectangle before alignment. For 8..712 of 720 columns
    // it is 4*704 : 3*720 = 176:135. For 1,3,702,574 the size is 701x571, which gives 4*701*576 :
    // 3*720*571 = 11216:8565, although the aligned rectangle is 700x570. Odd edges stay if width
    // and height are even, as in 1,3,703,575. With the interlace flags set, the expected edges are
    // multiples of 4.
    const struct {
        std::string settings;
        const char* expected;
        // A negative height marks a top-down picture and must give the same crop. Rectangles that
        // leave the 720x576 picture are dropped whole, yet the interlace flags of the same
        // settings still take effect: 722 columns end in "0,0,0,0 4:3 5".
        LONG height = 576;
    } cases[] = {{"", "0,0,0,0 4:3 0"},
                 {CropTo(8, 0, 712, 576), "8,0,712,576 176:135 0"},
                 {CropTo(8, 0, 712, 576), "8,0,712,576 176:135 0", -576},
                 {CropTo(1, 3, 702, 574), "2,4,702,574 11216:8565 0"},
                 {CropTo(1, 3, 703, 575), "1,3,703,575 72:55 0"},
                 {CropTo(1, 3, 702, 573) + interlaced, "0,4,700,572 5608:4275 5"},
                 {CropTo(0, 0, 722, 576) + interlaced, "0,0,0,0 4:3 5"},
                 {CropTo(0, 0, 720, 578), "0,0,0,0 4:3 0"},
                 {CropTo(-8, 0, 712, 576), "0,0,0,0 4:3 0"},
                 {CropTo(8, 0, 712, 576) + "video.mediatype.enabled=0", "0,0,0,0 4:3 0"}};
    for (const auto& c : cases) {
        Stream stream = Pictures({.width = 720, .height = 576, .aspectX = 4, .aspectY = 3});
        // Set in the header after the stream is made, so that the sign changes while the picture
        // options stay at 576.
        FormatAs<VIDEOINFOHEADER2>(stream.types[0], FORMAT_VideoInfo2)->bmiHeader.biHeight =
            c.height;
        AdjustmentRig rig(stream);
        ASSERT_OK(rig.Apply(c.settings));
        EXPECT_EQ(Describe(rig.Offered().at(0)), c.expected) << c.settings;
    }
}

TEST(MediaTypeAdjustment, ConvertsEveryUpstreamTypeOnceACropWasSet)
{
    const Stream stream = Pictures({.subtypes = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24}});
    AdjustmentRig rig(stream);
    EXPECT_EQ(rig.Offered(), stream.types);
    // A null rectangle crops nothing, but setting it is enough to start the conversion. Until then
    // the upstream types pass unchanged, as the line before checks.
    ASSERT_OK(Query<IZDCrop>(rig.filter)->SetCrop(nullptr, 0, 0));
    const std::vector<CMediaType> offered = rig.Offered();
    ASSERT_EQ(offered.size(), 2u);
    // Without a crop the aspect is passed on unreduced, 64:48 and not 4:3.
    EXPECT_EQ(Describe(offered[1]), "0,0,0,0 64:48 0");
    EXPECT_EQ(offered[1].subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(CVideoInfoHeader2(&offered[1]).bmiHeader.biBitCount, 24);

    ComPtr<IEnumMediaTypes> types, clone;
    ASSERT_OK(rig.Pin(L"Out")->EnumMediaTypes(types.Put()));
    // Skipping exactly as many types as there are already counts as running past the end. The
    // clone taken afterwards can still skip one, so it must not start from the end.
    EXPECT_HR(types->Skip(2), S_FALSE);
    ASSERT_OK(types->Clone(clone.Put()));
    EXPECT_OK(clone->Skip(1));
}

TEST(MediaTypeAdjustment, RefusesWhatItCannotRewriteUnlessDisabled)
{
    AdjustmentRig rig;
    const CMediaType sound = Tone().types[0];
    CMediaType cut = Pictures().types[0];
    // Leaves a video type whose format block is a bare RECT, too short for the VIDEOINFOHEADER
    // that its format GUID promises.
    cut.SetFormat(FORMAT_VideoInfo, RECT{});
    EXPECT_HR(rig.Pin(L"In")->QueryAccept(&sound), S_FALSE);
    EXPECT_HR(rig.Pin(L"In")->QueryAccept(&cut), S_FALSE);
    // Disabled, the filter has nothing to rewrite, so even sound may pass.
    ASSERT_OK(Query<IZDEnable>(rig.filter)->Disable());
    EXPECT_OK(rig.Pin(L"In")->QueryAccept(&sound));
}

TEST(MediaTypeAdjustment, OffersTheConnectedSizeBeforeOthersOfItsSubtype)
{
    // The 32 wide type stands first upstream and the default size second. Reconnecting with the
    // second must move it to the front of what the output offers, or the sink would meet the 32
    // wide type first.
    Stream stream = Pictures({.width = 32});
    stream.types.push_back(Pictures().types[0]);
    AdjustmentRig rig(stream);
    ASSERT_OK(rig.Graph()->ReconnectEx(rig.Pin(L"In"), &stream.types[1]));
    EXPECT_EQ(rig.AddSink()->Pin().CurrentMediaType(), stream.types[1]);
}

TEST(MediaTypeAdjustment, ANewCropReconnectsWhileStoppedAndSamplesAreNotCopied)
{
    AdjustmentRig rig;
    const auto sink = rig.AddSink();
    // The sink is connected before the crop is set, so its new type shows that the filter
    // reconnected its output by itself. 48 of 64 columns turn 64:48 into 48:48, which is reduced
    // to 1:1.
    ASSERT_OK(rig.Apply(CropTo(0, 0, 48, 48)));
    EXPECT_EQ(Describe(sink->Pin().CurrentMediaType()), "0,0,48,48 1:1 0");
    // One allocator on both sides means that the sink gets the source's own buffers. The crop
    // exists in the type alone, which is why the last packet's bytes are compared with the
    // uncropped picture at the end.
    EXPECT_EQ(sink->Pin().Allocator(), rig.source->Pin().Allocator());
    ALLOCATOR_PROPERTIES buffers;
    ASSERT_OK(sink->Pin().Allocator()->GetProperties(&buffers));
    EXPECT_EQ(buffers.cBuffers, 12);

    ASSERT_OK(rig.Pause());
    // Settings are refused outside the stopped state, even empty ones, and the refusal must leave
    // the graph able to run on.
    EXPECT_HR(rig.Apply(""), VFW_E_WRONG_STATE);
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(sink->Packets().size(), 10u);
    EXPECT_EQ(sink->Packets().back().data, Pictures().AllPackets().back().data);
}

TEST(MediaTypeAdjustment, ATypeThatComesWithASampleTravelsOnRewritten)
{
    std::vector<Packet> packets = Pictures({.count = 2}).AllPackets();
    // The second sample brings an 8:3 picture. Keeping 48 of 64 columns gives 8*48 : 3*64 = 2:1,
    // both in the type that the sample carries and in the output's connection afterwards.
    packets[1].type = Pictures({.aspectX = 8, .aspectY = 3}).types[0];
    AdjustmentRig rig(Packets(Pictures().types[0], packets));
    ASSERT_OK(rig.Apply(CropTo(0, 0, 48, 48)));
    const auto sink = rig.AddSink();
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_FALSE(sink->Packets().at(0).type);
    EXPECT_EQ(Describe(sink->Packets().at(1).type.value()), "0,0,48,48 2:1 0");
    EXPECT_EQ(Describe(TypeOf(rig.Pin(L"Out"))), "0,0,48,48 2:1 0");
}

TEST(MediaTypeAdjustment, AnActiveConnectionChangesItsTypeOnlyIfDownstreamFollows)
{
    const CMediaType wide = Pictures({.width = 128}).types[0];
    for (const bool follows : {true, false}) {
        AdjustmentRig rig(Pictures({.count = 0}));
        ASSERT_OK(rig.Apply(""));
        // A second adjustment has IPinConnection; the sink has not.
        ComPtr<IBaseFilter> next = rig.Add<RecordingSink>();
        if (follows)
            next = rig.AddOwn(CLSID_ZDMediaTypeAdj);
        rig.Chain({rig.filter, next});
        ASSERT_OK(rig.Pause());

        const ComPtr<IPin> in = rig.Pin(L"In");
        // The type is the same in both calls; what differs is the caller. A pin other than the
        // connected peer is turned away before any question of type.
        EXPECT_HR(in->ReceiveConnection(rig.Pin(L"Out"), &wide), VFW_E_ALREADY_CONNECTED);
        EXPECT_HR(in->ReceiveConnection(&rig.source->Pin(), &wide), follows ? S_OK : E_FAIL);
        // If downstream refuses, the input has to keep its old type too, or the two sides of the
        // filter would disagree about the pictures.
        EXPECT_EQ(TypeOf(in), follows ? wide : Pictures().types[0]);
        EXPECT_EQ(Describe(TypeOf(PeerOf(rig.Pin(L"Out")))),
                  follows ? "0,0,0,0 128:48 0" : "0,0,0,0 64:48 0");
    }
}

TEST(MediaTypeAdjustment, AnEndOfStreamEventTakesThePlaceOfTheEnd)
{
    AdjustmentRig rig(Pictures({.count = 1}));
    const auto sink = rig.AddSink();
    rig.RunUntilEndOfStreamEvent(L"In");
    EXPECT_THAT(sink->Calls(), testing::Not(testing::Contains("end")));
    // The swallowed end must not stick: the same graph still has to finish an ordinary run.
    EXPECT_OK(rig.RunToCompletion());
}

} // namespace
} // namespace zelto::test
