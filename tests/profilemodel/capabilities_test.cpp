/*
 * Checks what a profile reports about its abilities: the filters it can use for a role, the audio
 * formats it allows and the input subtypes its encoders take. The filter tests share a fixture
 * that registers a fake system object, apply one system property at a time to a profile and then
 * read back the filter chosen. The audio test narrows a profile's constraints key by key and
 * compares the whole resulting list in order. Counts and indexes out of range are tried as well,
 * since a profile's keys can hold any number.
 */
#include "baseclasses/task_memory.h"
#include "profilemodel/system_properties.h"
#include "tests/profilemodel/test_profile.h"
#include "tests/support/classes.h"

#include <zelto/classes.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;

const SystemProperty kSoftware{L"Zelto Digital", L"1"};
const SystemProperty kNvidia{L"NVIDIA CUDA", L"1"};

// A machine with the software encoders and NVIDIA's.
class FakeSystem final : public ComObject<IZDSystem, IZDSystemHandler> {
public:
    using ComObject::ComObject;

    STDMETHODIMP EnumSystemProperties(IZDEnumSystemProperties**) override { return E_NOTIMPL; }
    // S_FALSE also passes SUCCEEDED, so a caller has to compare with S_OK to learn whether the
    // machine has the property. A property other than the two constants, such as INTEL MSDK, gets
    // S_FALSE.
    STDMETHODIMP HasSystemProperty(const ZDSystemProperty* record) override
    {
        const auto property = SystemProperty::From(*record);
        return property == kSoftware || property == kNvidia ? S_OK : S_FALSE;
    }
    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* record) override
    {
        return kSoftware.CopyTo(record);
    }
};

struct CompatibleFilters : testing::Test {
    // Returns the HRESULT instead of checking it, because one test expects a failure. The record
    // borrows the two strings, so key and value must stay alive until the call has returned.
    static HRESULT Apply(const TestProfile& p, const SystemProperty& property)
    {
        const Bstr key(property.key), value(property.value);
        const ZDSystemProperty record{key.Get(), value.Get()};
        return Query<IZDCompatibleFilters>(p.profile)->ApplySystemProperties(1, &record);
    }

    // Reads the filter at index 0 of a role. A role with nothing to offer can still succeed with
    // an empty GUID, as the encoder's proxy does once the software property is applied.
    static GUID FilterOf(const TestProfile& p, const wchar_t* role)
    {
        GUID clsid;
        Require(Query<IZDCompatibleFilters>(p.profile)->GetFilterClsid(role, 0, &clsid));
        return clsid;
    }

    // GoogleTest builds a new fixture for each test, so the fake class is registered before the
    // test body runs and stays so until the fixture is destroyed.
    const RegisteredClass system{CLSID_ZDSystem, Create<FakeSystem>};
};

// Encoder and muxer are read before the property is applied, as they are the values to compare
// with afterwards. An AVC profile must end with the software encoder, another codec must keep its
// encoder, and the muxer must not change in either case.
TEST_F(CompatibleFilters, TheSoftwarePropertyUndoesEveryHardwareVariant)
{
    int variants = 0;
    for (const auto& builtIn : profiles::BuiltInProfiles()) {
        SCOPED_TRACE(Format("%s", builtIn.id));
        const TestProfile p(builtIn.id.Data1);
        const GUID encoder = FilterOf(p, L"video.encoder"), muxer = FilterOf(p, L"muxer");
        const bool isAvc = GetParamAnsi(p.set, "video.stream.codec.0", "filtergraph") == "avc";
        // Counts an AVC profile that starts with an encoder other than the software one; the bool
        // adds 0 or 1.
        variants += isAvc && encoder != CLSID_ZDAVCEncoder;
        ASSERT_OK(Apply(p, kSoftware));
        EXPECT_EQ(FilterOf(p, L"video.encoder"), isAvc ? CLSID_ZDAVCEncoder : encoder);
        EXPECT_EQ(FilterOf(p, L"video.encoder.proxy"), GUID{});
        EXPECT_EQ(FilterOf(p, L"muxer"), muxer);
    }
    // Without this count the loop would also pass if no built-in profile started with a hardware
    // encoder. It has to be adjusted when such a profile is added or removed.
    EXPECT_EQ(variants, 38);
}

// The first profile goes to software and back to hardware, which shows that the software choice is
// not final.
TEST_F(CompatibleFilters, HardwareIsChosenOnlyWhereTheMachineHasIt)
{
    const TestProfile nvidia(0xB0000004), intel(0xC0000002);
    ASSERT_OK(Apply(nvidia, kSoftware));
    ASSERT_OK(Apply(nvidia, kNvidia));
    EXPECT_EQ(GetParamGuid(nvidia.set, "video.encoder.clsid.avc.0", "filtergraph"),
              CLSID_ZDNVAVCEncoder);
    // The fake system answers S_FALSE for INTEL MSDK, so applying it succeeds but the software
    // encoder set just before stays in place.
    ASSERT_OK(Apply(intel, kSoftware));
    ASSERT_OK(Apply(intel, {L"INTEL MSDK", L"1"}));
    EXPECT_EQ(FilterOf(intel, L"video.encoder"), CLSID_ZDAVCEncoder);

    // The temporary profile is gone after this statement; the queried interface holds its own
    // reference and keeps the object alive.
    const auto filters = Query<IZDCompatibleFilters>(TestProfile().profile);
    GUID clsid;
    EXPECT_HR(filters->ApplySystemProperties(1, nullptr), E_POINTER);
    EXPECT_HR(filters->GetFilterClsid(L"audio.encoder", 1, &clsid), E_FAIL);
    EXPECT_HR(filters->GetFilterClsid(L"muxer.proxy", 0, &clsid), E_INVALIDARG);
}

TEST_F(CompatibleFilters, AbsurdCountsAreErrors)
{
    // One key is the length of the role's list, the other the length of the property list inside
    // its entry 0. Each gets a fresh profile, so that one bad count cannot hide the other.
    for (const char* key : {"compatible_filter.count.video.encoder",
                            "compatible_filter.system.property.count.video.encoder.0"}) {
        const TestProfile nvidia(0xB0000004);
        nvidia.Put("filtergraph", key, INT32_MAX);
        ComPtr<IZDEnumCompatibleFilters> list;
        EXPECT_HR(Query<IZDCompatibleFilters>(nvidia.profile)
                      ->EnumCompatibleFilters(L"video.encoder", 0, list.Put()),
                  E_INVALIDARG)
            << key;
    }
    // Applying a property depends on the stream count too, so a huge one must end in an error and
    // not in a very long loop.
    const TestProfile p;
    p.Put("filtergraph", "video.stream.count", INT32_MAX);
    EXPECT_HR(Apply(p, kSoftware), E_INVALIDARG);
}

TEST_F(CompatibleFilters, ARoleWithoutAListOffersItsOwnFilter)
{
    ComPtr<IZDEnumCompatibleFilters> list;
    ASSERT_OK(Query<IZDCompatibleFilters>(TestProfile().profile)
                  ->EnumCompatibleFilters(L"video.encoder", 0, list.Put()));
    ZDCompatibleFilter filters[2];
    ULONG count = 0;
    // COM enumerators may omit the fetched count only when one item is asked for. The refused call
    // must not move the position, because the next call still expects the first item.
    EXPECT_HR(list->Next(2, filters, nullptr), E_POINTER);
    ASSERT_HR(list->Next(2, filters, &count), S_FALSE);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(filters[0].guid, CLSID_ZDAVCEncoder);

    ZDSystemProperty needed;
    // The enumerator inside the record belongs to the caller, so Adopt takes over that reference.
    // The two strings are the caller's as well and are freed below.
    ASSERT_OK(ComPtr<IZDEnumSystemProperties>::Adopt(filters[0].systemProperties)
                  ->Next(1, &needed, nullptr));
    EXPECT_EQ(SystemProperty::From(needed), kSoftware);
    SysFreeString(needed.key);
    SysFreeString(needed.value);
}

TEST(Capabilities, ListEachAllowedAudioFormat)
{
    const TestProfile p;
    p.Put("codec", "codec.audio.count", 4);
    for (int i = 0; const wchar_t* codec : {L"ac3", L"aac", L"mp3", L"pcm"})
        p.Put("codec", MakeIndexedName("codec.audio.name", i++), codec);
    // With these layouts off for lc and he, ps is the one aac mode left that can show up in the
    // list.
    for (const char* layout : {"mono", "stereo", "5_1", "7_1"}) {
        p.Put("constraints.aac.lc", Format("aac.lc.%s.on", layout), 0);
        p.Put("constraints.aac.he", Format("aac.he.%s.on", layout), 0);
    }
    p.Put("constraints.aac.ps", {{"aac.hev2.on", 1},
                                 {"aac.hev2.stereo.bitrate.min", 20'000},
                                 {"aac.hev2.stereo.bitrate.max", 32'000},
                                 {"aac.hev2.stereo.bitrate.default", 32'000},
                                 {"aac.hev2.stereo.samplingrate.min", 32000},
                                 {"aac.hev2.stereo.samplingrate.max", 48000},
                                 {"aac.hev2.stereo.samplingrate.default", 48000}});
    p.Put("constraints.mp3", {{"mp3.stereo.on", 1},
                              {"mp3.stereo.bitrate.min", 192'000},
                              {"mp3.stereo.bitrate.max", 256'000}});
    p.Put("constraints.pcm", {{"pcm.mono.on", 1}, {"pcm.mono.samplingrate.max", 11025}});

    ULONG count = 0;
    TaskMemory<ZDAudioCapability> records;
    ASSERT_OK(
        Query<IZDEnumAudioCapabilities>(p.profile)->GetAudioCapabilities(&count, records.Put()));
    std::vector<std::string> lines;
    for (const auto& r : std::span(records.Get(), count))
        lines.push_back(Format("%s/%s %d %d %x %d %d", r.codec, r.mode, r.channels, r.samplingRate,
                               r.samplingRates, r.bitrate, r.isDefault));
    // A line holds codec/mode, channels, rate, rate mask in hex, bit rate and default flag. The
    // aac range of 20'000 to 32'000 gives entries at 24'000 and 32'000, and its rates of 32000 to
    // 48000 set three mask bits. The mp3 entries have no default because none was put.
    EXPECT_THAT(lines, ElementsAre("ac3/ 0 0 0 0 0", "aac/ps 2 48000 1c0 24000 0",
                                   "aac/ps 2 48000 1c0 32000 1", "mp3/ 2 0 0 192000 0",
                                   "mp3/ 2 0 0 256000 0", "pcm/ 1 0 3 0 1"));

    // A profile without a parameter set is not an error here: the call succeeds and resets the
    // count left from the first list to zero.
    EXPECT_OK(Query<IZDEnumAudioCapabilities>(NewProfile(nullptr))
                  ->GetAudioCapabilities(&count, records.Put()));
    EXPECT_EQ(count, 0u);
}

TEST(Capabilities, ListTheEncodersInputSubtypes)
{
    const auto subtypes = Query<IZDEnumMediaSubtypes>(TestProfile().profile);
    ULONG count = 0;
    GUID subtype;
    EXPECT_OK(subtypes->GetMediaSubtypeCount(ZDStreamVideo, 0, &count));
    EXPECT_EQ(count, 9u);
    // For audio, stream index 7 is accepted, while video stream 1 is refused below. Subtype
    // indexes start at 0, so with nine video subtypes index 9 is the first one out of range.
    EXPECT_OK(subtypes->GetMediaSubtype(ZDStreamAudio, 7, 1, &subtype));
    EXPECT_EQ(subtype, MEDIASUBTYPE_IEEE_FLOAT);
    EXPECT_HR(subtypes->GetMediaSubtype(ZDStreamVideo, 0, 9, &subtype), E_INVALIDARG);
    EXPECT_HR(subtypes->GetMediaSubtypeCount(ZDStreamVideo, 1, &count), E_INVALIDARG);
    EXPECT_HR(subtypes->GetMediaSubtypeCount(2, 0, &count), E_INVALIDARG);
}

} // namespace
} // namespace zelto::test
