// The system object and its handlers on a machine without encoder hardware, and the adapter of
// ATI's encoder on a class that records what it is given.

#include "core/display_vendor.h"
#include "core/installed.h"
#include "core/param_set.h"
#include "module/class_table.h"
#include "platform/registry_key.h"
#include "profilemodel/system_properties.h"
#include "tests/encoders/doubles/script.h"
#include "tests/graph/builder_rig.h"
#include "tests/graph/stand_ins.h"
#include "tests/support/private_registry.h"

#include <zelto/foreign/ati_encoder.h>
#include <zelto/profile_capabilities.h>

#include <gmock/gmock.h>

#include <cstring>

namespace zelto::test {
namespace {

using testing::ElementsAre;

ZELTO_CLSID(kMftStandard, E0000001);
// It matches none of the vendors that the probes look for, so NVIDIA, ATI and Intel are each
// reported without a device.
constexpr ULONG kOtherVendorId = 0x1234;
constexpr OsVersion kWindows7{true, 6, 1};

// What AtiEncoder answers and what it was last given. It is global because the encoder is made
// through its class, so a test holds no pointer to it; the fixture resets it for each test.
struct AtiRecord {
    HRESULT result = S_OK;
    DWORD acceleration = VEP_VIDEOACCELERATIONFLAGS_ON;
    std::array<DWORD, 32> words{};
} ati;

class AtiEncoder : public Implements<PassThrough, IATIVideoEncoder> {
public:
    explicit AtiEncoder(IUnknown* outer) : Implements(outer) {}

    STDMETHODIMP SetVideoEncoderParameters(const ATIVideoParameters* parameters) override
    {
        // This copies 32 words, 128 bytes, so the caller's record must be at least that long. They
        // are kept even where the answer is a failure.
        std::memcpy(ati.words.data(), parameters, sizeof ati.words);
        return ati.result;
    }

    STDMETHODIMP GetDefaultVideoParameters(DWORD format, DWORD hundred, ATIVideoParameters* given,
                                           ATIVideoDetails*, void*) override
    {
        given->dwVideoAccelerationFlags = ati.acceleration;
        // Only a question with 64 and 100 gets the answer that the test has set; a probe that asks
        // with other arguments shows as a failure.
        return format == 64 && hundred == 100 ? ati.result : E_INVALIDARG;
    }
};

template <class Interface>
ComPtr<Interface> New(REFCLSID clsid, IUnknown* outer = nullptr)
{
    ComPtr<Interface> object;
    Require(CreateObjectInstance(clsid, object, outer));
    return object;
}

// Each call makes a new handler, so the answer follows whatever vendor, version or class a test
// has just put in place. A handler that fails to answer gives "failure", which is no property
// value.
std::string ValueOf(REFCLSID handler)
{
    SystemProperty property;
    return SUCCEEDED(SystemProperty::Ask(*New<IZDSystemHandler>(handler), property))
               ? ToUtf8(property.value)
               : "failure";
}

// Member initializers run before the constructor's body, so the vendor and the version are in
// place, but no handler class is registered here yet, when the system object is made. At the end
// it is released first, then the handlers go, and the pretended version and vendor last.
class System : public testing::Test {
protected:
    System()
    {
        ati = {};
        for (const CLSID& clsid : kSystemHandlers) {
            // Each class in kSystemHandlers needs a row in ObjectTable, as the row found is used
            // at once.
            const auto row = std::ranges::find(ObjectTable(), clsid,
                                               [](const auto& entry) { return *entry.clsid; });
            handlers.emplace_back(clsid, row->create);
        }
    }

    std::vector<std::string> Listed() const
    {
        ComPtr<IZDEnumSystemProperties> properties;
        Require(system->EnumSystemProperties(properties.Put()));
        std::vector<std::string> lines;
        // The strings of a record belong to the caller, so they are freed once the line holds
        // their text.
        for (ZDSystemProperty record; properties->Next(1, &record, nullptr) == S_OK;) {
            lines.push_back(Format("%s=%s", record.key, record.value));
            SysFreeString(record.key);
            SysFreeString(record.value);
        }
        return lines;
    }

    HRESULT Has(const wchar_t* key, const wchar_t* value) const
    {
        const Bstr keyText(key), valueText(value);
        const ZDSystemProperty property{keyText.Get(), valueText.Get()};
        return system->HasSystemProperty(&property);
    }

    const ScopedDisplayVendor vendor{kOtherVendorId};
    const ScopedOsVersion os{kWindows7};
    std::list<RegisteredClass> handlers;
    const ComPtr<IZDSystem> system = New<IZDSystem>(CLSID_ZDSystem);
};

TEST_F(System, ListsTheSoftwareEncodersAndWhyEachOtherCannotRun)
{
    EXPECT_THAT(Listed(), ElementsAre("Zelto Digital=1", "NVIDIA CUDA=NO NVIDIA DEVICE",
                                      "ATI Stream=NO ATI DEVICE", "INTEL MSDK=NO INTEL DEVICE",
                                      "Microsoft MFT=NO AVC MFT DEVICE"));
    EXPECT_OK(Has(L"Zelto Digital", L"1"));
    EXPECT_HR(Has(L"NVIDIA CUDA", L"1"), S_FALSE);

    const auto values = Query<IZDSystem2>(system);
    Bstr value;
    EXPECT_HR(values->GetSystemPropertyValue(Bstr(L"ati stream").Get(), value.Put()), S_FALSE);
    EXPECT_OK(values->GetSystemPropertyValue(Bstr(L"ATI Stream").Get(), value.Put()));
    EXPECT_EQ(ToUtf8(value.View()), "NO ATI DEVICE");

    // A null pointer is refused with E_POINTER, except by the system object, itself one of the
    // handlers, which answers E_FAIL.
    for (const CLSID& clsid : kSystemHandlers)
        EXPECT_HR(New<IZDSystemHandler>(clsid)->CreateZDSystemProperty(nullptr),
                  clsid == CLSID_ZDSystem ? E_FAIL : E_POINTER);
}

TEST_F(System, ListsAskTheHandlersAnewButLookUpsKeepTheirFirstAnswers)
{
    const auto manager = Query<IZDSystemHandlerManager>(system);
    EXPECT_HR(manager->AddSystemHandler(GUID_NULL), E_INVALIDARG);
    for (const CLSID& clsid : kSystemHandlers)
        ASSERT_OK(manager->RemoveSystemHandler(clsid));
    // This first look-up, made while no handler is left, fixes the answers that look-ups give from
    // here on. Made after the additions, it would find the key.
    EXPECT_HR(Has(L"Zelto Digital", L"1"), S_FALSE);

    for (const CLSID& clsid : {CLSID_ZDSystem, kUnknownClass, CLSID_ZDSystem})
        ASSERT_OK(manager->AddSystemHandler(clsid));
    // The class added twice is listed twice, and the unknown one gives no line.
    EXPECT_THAT(Listed(), ElementsAre("Zelto Digital=1", "Zelto Digital=1"));
    EXPECT_HR(Has(L"Zelto Digital", L"1"), S_FALSE);
}

TEST_F(System, TheNvidiaProbeNamesTheLibraryThatIsMissing)
{
    const ScopedDisplayVendor nvidia(kNvidiaVendorId);
    EXPECT_EQ(ValueOf(CLSID_ZDNVAVCEncoder), "NO CUDA DRIVER");

    static Script script; // The driver stays loaded.
    // Loading the double gets the probe past the driver, so it now names the next library. The
    // check above has to come before this, while no driver is loaded.
    const Library driver(DoubleFile(L"nvcuda"));
    decltype(UseScript)* use;
    ASSERT_TRUE(driver.Bind(use, "UseScript"));
    use(&script);
    EXPECT_EQ(ValueOf(CLSID_ZDNVAVCEncoder), "NO CUDA ENCODER");
}

TEST_F(System, WithoutTheirDevicesTheHardwareFiltersOfferNoOutput)
{
    const ScopedMediaSdk none(std::vector<std::wstring>{L"missing"});
    for (const CLSID& clsid : {CLSID_ZDNVAVCEncoder, CLSID_ZDIntelAVCEncoder}) {
        GraphRig rig;
        const auto encoder = rig.Create(clsid);
        rig.Chain({rig.Add<TestSource>(Pictures()), encoder});
        EXPECT_HR(rig.Connect(encoder, rig.Add<RecordingSink>()), VFW_E_NO_ACCEPTABLE_TYPES);
    }
}

TEST_F(System, MediaFoundationNeedsWindows7AndItsFilter)
{
    const RegisteredClass wrapper(CLSID_ZDAvcEncMftWrapper, Create<PassThrough>);
    // A minor version counts only within its major one: 6.0 is below 6.1 and refused, while 10.0
    // passes although its minor number is below 1. An empty optional stands for a system whose
    // version is not known.
    const std::pair<std::optional<OsVersion>, const char*> cases[] = {
        {std::nullopt, "NO OS VERSION"},
        {OsVersion{false, 6, 1}, "NO NT PLATFORM"},
        {OsVersion{true, 5, 1}, "WRONG OS"},
        {OsVersion{true, 6, 0}, "WRONG OS"},
        {kWindows7, "1"},
        {OsVersion{true, 10, 0}, "1"}};
    for (const auto& [version, expected] : cases) {
        const ScopedOsVersion pretended(version);
        EXPECT_EQ(ValueOf(CLSID_ZDAvcEncMftWrapperSysHandler), expected);
    }
}

TEST_F(System, TheAtiProbeNeedsARecentEncoderThatAccelerates)
{
    const PrivateRegistry registry;
    const ScopedDisplayVendor card(kAtiVendorId);
    const auto value = [] { return ValueOf(CLSID_ZDATIAVCEncProxy); };
    EXPECT_EQ(value(), "NO VERSION");
    ASSERT_OK(WriteRegistryString(
        HKEY_CLASSES_ROOT, L"CLSID\\" + GuidText(CLSID_ATIMPEGVideoEncoder) + L"\\InprocServer32",
        nullptr, L"missing.dll"));
    EXPECT_EQ(value(), "NO VERSION");
    const ScopedFileVersion old({0x000A0000});
    EXPECT_EQ(value(), "OLD VERSION");
    // The limit lies between these two: 0x000A0000 is too old, and one more is enough to get to
    // the next condition, the encoder's class.
    const ScopedFileVersion recent({0x000A0001});
    EXPECT_EQ(value(), "NO ATI STREAM ENCODER");

    const RegisteredClass encoder(CLSID_ATIMPEGVideoEncoder, Create<AtiEncoder>);
    EXPECT_EQ(value(), "1");
    ati.acceleration = 0;
    EXPECT_EQ(value(), "NO ATI STREAM DEVICE");
    ati.result = E_ACCESSDENIED;
    EXPECT_EQ(value(), "failure");
    // A probe that fails outright, unlike one that gives a reason, loses its line: 4 of the 5
    // remain.
    EXPECT_EQ(Listed().size(), 4u);
}

TEST_F(System, TheAtiAdapterFillsTheEncodersRecord)
{
    const RegisteredClass encoder(CLSID_ATIMPEGVideoEncoder, Create<AtiEncoder>);
    const auto adapter = New<IZDParamSetProxy>(CLSID_ZDATIAVCEncProxy);
    // A new set for each call keeps one row's settings out of the next. The peak's constraint goes
    // in first, while constraints are unlocked, and its 40000 shows up as the sixth word of the
    // first two rows.
    const auto configure = [&](const char* settings) {
        const auto set = NewParamSet();
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        WriteSettings(set, "constraints.avc:video.bitrate.peak=40000");
        WriteSettings(set, settings);
        return QueryObjectParamSet(adapter)->SetParamSet(set, "group");
    };
    EXPECT_HR(configure(""), E_FAIL);
    ASSERT_OK(adapter->SetFilter(MakeObject<PassThrough>(nullptr)->NonDelegatingUnknown()));
    EXPECT_HR(configure(""), E_NOINTERFACE);

    // The adapter is the encoder's outer object, and COM lets an aggregated object be asked at its
    // creation for IUnknown alone.
    ASSERT_OK(adapter->SetFilter(New<IUnknown>(CLSID_ATIMPEGVideoEncoder, adapter)));
    // Words not listed are zero, so the comparison also covers the 21 after the eleventh. In the
    // last row max_gop_size=50 replaces 300 in the third word, and bitrate=9000 stands in the
    // fifth with no peak in the sixth.
    const std::pair<const char*, std::array<DWORD, 32>> cases[] = {
        {"group:avc.quality=9", {64, 1, 300, 3, 0, 40'000, 0x32, 2, 0, 1, 1}},
        {"rate_control=1 group:avc.quality=1", {64, 1, 300, 3, 0, 40'000, 0x02, 2, 0, 1, 1}},
        {"rate_control=3 group:avc.quality=7 avc.features.mbaff=1 avc.max_gop_size=50 "
         "avc.max_consecutive_b_frames=1 video.bitrate=9000",
         {64, 0, 50, 1, 9000, 0, 0x62, 1, 0, 1, 1}}};
    for (const auto& [settings, words] : cases) {
        ASSERT_OK(configure(settings));
        EXPECT_EQ(ati.words, words) << settings;
    }
    ati.result = E_ACCESSDENIED;
    EXPECT_HR(configure(""), E_ACCESSDENIED);
}

// Both families are applied as able to run, so only the wrapper's registration differs between the
// two calls. Each call makes its own profile, so nothing carries over from the first.
TEST_F(System, AProfileGoesBackToItsHardwareEncoderOnlyWhereThatRuns)
{
    const auto encoderAfterApplying = [&] {
        ComPtr<IZDProfile> profile;
        Require(
            New<IZDEnumProfiles>(CLSID_ZDEnumProfiles)->CreateProfile(kMftStandard, profile.Put()));
        const auto filters = Query<IZDCompatibleFilters>(profile);
        for (const wchar_t* family : {L"Zelto Digital", L"Microsoft MFT"}) {
            const Bstr key(family), value(L"1");
            const ZDSystemProperty property{key.Get(), value.Get()};
            Require(filters->ApplySystemProperties(1, &property));
        }
        CLSID clsid;
        Require(filters->GetFilterClsid(L"video.encoder", 0, &clsid));
        return GuidText(clsid);
    };
    EXPECT_EQ(encoderAfterApplying(), GuidText(CLSID_ZDAVCEncoder));
    const RegisteredClass wrapper(CLSID_ZDAvcEncMftWrapper, Create<PassThrough>);
    EXPECT_EQ(encoderAfterApplying(), GuidText(CLSID_ZDAvcEncMftWrapper));
}

} // namespace
} // namespace zelto::test
