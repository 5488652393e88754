/*
 * Tests the built module from outside, through its exported functions, and the registration code
 * and object table that are linked into the test itself. The Module fixture loads the library over
 * a private registry, creates objects by three routes and asks DllCanUnloadNow whether references
 * are left. The remaining tests follow what installation and registration write to the registry
 * and whether removal takes it out again. The list of manifest classes is the common yardstick for
 * creation, registration and the table.
 */
#include "core/object_table.h"
#include "core/settings.h"
#include "core/text_format.h"
#include "module/class_table.h"
#include "module/filter_setup.h"
#include "module/registration.h"
#include "platform/guid_text.h"
#include "platform/text.h"
#include "tests/support/check.h"
#include "tests/support/classes.h"
#include "tests/support/private_registry.h"

#include <zelto/built_in_profiles.h>
#include <zelto/factory.h>
#include <zelto/profile.h>

#include <gmock/gmock.h>

#include <algorithm>

namespace zelto::test {
namespace {

constexpr bool kOnWindows = ZELTO_ON_WINDOWS;

// The entries must be sorted and spelt just as GuidText writes them, since the tests compare them
// as text with class ids from filters and with the sorted object table.
constexpr const wchar_t* kManifestClasses[] = {
#include "manifest_classes.inc"
};
static_assert(std::size(kManifestClasses) == 36);

// Calls a method by its place in the table, as a client without our headers does.
template <class... Arguments>
HRESULT Slot(void* object, int slot, Arguments... arguments)
{
    using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Arguments...);
    // A COM object starts with a pointer to its method table. Slots 0 to 2 are QueryInterface,
    // AddRef and Release, so an interface derived directly from IUnknown has its first own method
    // in slot 3. The argument types are deduced from the call and must match the real method
    // exactly, which is why a null pointer needs a cast.
    return (*static_cast<Method**>(object))[slot](object, arguments...);
}

GUID Guid(const wchar_t* text)
{
    GUID guid;
    Require(CLSIDFromString(text, &guid));
    return guid;
}

// Trades a reference to one interface for a reference to another on the same object. The query
// comes before the release, or the object could be gone by then. The pointer passed in must not be
// used again.
void* Exchange(void* object, const wchar_t* iidText)
{
    const GUID iid = Guid(iidText);
    void* result = nullptr;
    Require(Slot(object, 0, &iid, &result));
    Slot(object, 2);
    return result;
}

class Module : public testing::Test {
protected:
    using Plain = HRESULT STDAPICALLTYPE();
    enum class Route { Export, RootObject, ClassFactory };

    // Creates the class through the exported function, the root object or the class factory. The
    // root object is itself made by the first route. The maker is released on return, so
    // afterwards only the object can hold the module in memory.
    HRESULT CreateBy(Route route, REFCLSID clsid, ComPtr<IUnknown>& object)
    {
        if (route == Route::Export)
            return create(&clsid, reinterpret_cast<void**>(object.Put()));
        ComPtr<IUnknown> maker;
        if (route == Route::RootObject) {
            RETURN_IF_FAILED(CreateBy(Route::Export, CLSID_ZeltoDigital, maker));
            return Query<IZDFactory>(maker)->CreateObject(clsid, object.Put());
        }
        RETURN_IF_FAILED(getFactory(&clsid, &IID_IUnknown, reinterpret_cast<void**>(maker.Put())));
        return Query<IClassFactory>(maker)->CreateInstance(nullptr, IID_IUnknown,
                                                           reinterpret_cast<void**>(object.Put()));
    }

    // The order of these members matters. The private registry must be in place before the module
    // loads and stay until it is unloaded, and the function pointers are looked up in the loaded
    // module.
    PrivateRegistry registry;
    LoadedModule module{L"ZeltoDigital"};
    Plain* canUnload = module.Export<Plain>("DllCanUnloadNow");
    HRESULT(STDAPICALLTYPE* create)
    (const GUID*, void**) = module.Export<std::remove_pointer_t<decltype(create)>>("CreateObject");
    HRESULT(STDAPICALLTYPE* getFactory)
    (const GUID*, const GUID*,
     void**) = module.Export<std::remove_pointer_t<decltype(getFactory)>>("DllGetClassObject");
};

// Uses raw numbers and slots on purpose in place of the headers, so a changed id, method order or
// signature fails here even when the headers change along with it.
TEST_F(Module, AClientWithOnlyNumbersCreatesAndUsesAParameterSetInThreeWays)
{
    const GUID rootClass = Guid(L"{00000000-E965-440D-9C3E-E04704629F99}");
    const GUID setClass = Guid(L"{40000001-E965-440D-9C3E-E04704629F99}");
    void *sets[3] = {}, *root = nullptr, *factory = nullptr;
    ASSERT_OK(create(&setClass, &sets[0]));

    ASSERT_OK(create(&rootClass, &root));
    root = Exchange(root, L"{0D85161F-AC6E-403A-80BC-FB0C40FA23CC}");
    // Slot 3 of this interface creates an object, and slot 3 of the next one fills in the version.
    ASSERT_OK(Slot(root, 3, &setClass, &sets[1]));
    root = Exchange(root, L"{40D7EE1E-25E6-4A2D-A282-1B032655DC66}");
    DWORD version[4];
    EXPECT_OK(Slot(root, 3, version));
    EXPECT_THAT(version, testing::ElementsAre(1, 0, 1, 9));
    Slot(root, 2);

    ASSERT_OK(getFactory(&setClass, &IID_IClassFactory, &factory));
    // Slot 3 of a class factory is CreateInstance; the null argument says that there is no outer
    // object.
    ASSERT_OK(Slot(factory, 3, static_cast<void*>(nullptr), &IID_IUnknown, &sets[2]));
    Slot(factory, 2);

    for (void* set : sets) {
        // Sets not yet released still keep the module busy at the start of each round. Only after
        // the last release may the answer turn to S_OK.
        EXPECT_HR(canUnload(), S_FALSE);
        set = Exchange(set, L"{8868837C-7400-4929-A4BA-7A05BAA66288}");
        VARIANT in{}, out{};
        in.vt = VT_UI4;
        in.ulVal = 42;
        // Slot 4 stores the value under the key and slot 3 reads it back into a second variant.
        EXPECT_OK(Slot(set, 4, "key", &in, "object"));
        EXPECT_OK(Slot(set, 3, "key", &out, "object"));
        EXPECT_EQ(out.ulVal, 42u);
        set = Exchange(set, L"{F225011A-A382-4574-9392-578EB4329AFF}");
        EXPECT_OK(Slot(set, 4));
        Slot(set, 2);
    }
    EXPECT_OK(canUnload());
}

TEST_F(Module, EveryClassOfTheManifestIsCreatedByEveryRouteAndGoesAgain)
{
    for (const Route route : {Route::Export, Route::RootObject, Route::ClassFactory}) {
        int filters = 0;
        for (const wchar_t* text : kManifestClasses) {
            SCOPED_TRACE(Format("%s by route %d", text, route));
            const CLSID clsid = Guid(text);
            // Off Windows the preview renderer is known but cannot be made: the call gives
            // E_NOTIMPL, leaves the pointer null and must not keep the module loaded.
            const bool exists = kOnWindows || clsid != CLSID_ZDPreviewRenderer;
            ComPtr<IUnknown> object;
            EXPECT_HR(CreateBy(route, clsid, object), exists ? S_OK : E_NOTIMPL);
            EXPECT_EQ(object.Get() != nullptr, exists);
            EXPECT_HR(canUnload(), exists ? S_FALSE : S_OK);
            if (const auto filter = Query<IBaseFilter>(object)) {
                CLSID own{};
                EXPECT_OK(filter->GetClassID(&own));
                EXPECT_EQ(GuidText(own), text);
                ++filters;
            }
            // The filter reference ended with its if block, so this drops the last one and the
            // module must be ready to unload before the next class.
            object.Reset();
            ASSERT_OK(canUnload());
        }
        // The preview renderer is the filter that is missing off Windows.
        EXPECT_EQ(filters, kOnWindows ? 13 : 12);
    }
}

// Versions belong to the class and not to the module, so raising one leaves the others as they
// are.
TEST_F(Module, ClassesReportTheirVersions)
{
    const std::pair<CLSID, const char*> cases[] = {{CLSID_ZDSubpicEncoder, "1.0.1.9"},
                                                   {CLSID_ZDMP4Muxer, "1.0.0.1"},
                                                   {CLSID_ZDWatermark, "1.0.0.1"},
                                                   {CLSID_ZDChapters, "1.0.0.1"},
                                                   {CLSID_ZDSubpic, "1.0.0.0"}};
    for (const auto& [clsid, expected] : cases) {
        SCOPED_TRACE(Format("%s", clsid));
        ComPtr<IUnknown> object;
        ComPtr<IVersion> versioned;
        ASSERT_OK(CreateBy(Route::Export, clsid, object));
        ASSERT_OK(Query(object, versioned));
        ZDVersion v{};
        EXPECT_OK(versioned->GetVersion(&v));
        EXPECT_EQ(Format("%u.%u.%u.%u", v.major, v.minor, v.release, v.build), expected);
    }
}

// The filter category serves as a valid id that names no class. The two entry points answer it
// with different codes, and clients may tell them apart. The class factory of the root object does
// not offer IZDFactory, which belongs to the object it makes.
TEST_F(Module, RefusesWhatItDoesNotHave)
{
    void* object = nullptr;
    EXPECT_HR(create(&CLSID_ZeltoDigital, nullptr), E_POINTER);
    EXPECT_HR(create(&kFilterCategory, &object), REGDB_E_CLASSNOTREG);
    EXPECT_HR(getFactory(&kFilterCategory, &IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_HR(getFactory(&CLSID_ZeltoDigital, &IID_IZDFactory, &object), E_NOINTERFACE);
}

// "(none)" when the key or the value is missing.
std::wstring Registry(HKEY root, const std::wstring& key, const wchar_t* name = nullptr)
{
    HKEY handle;
    // RegOpenKeyExW does not make a key that is missing, so such a key returns here before Create
    // is reached, and looking something up leaves no trace for later checks.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return L"(none)";
    RegCloseKey(handle);
    RegistryKey opened;
    Require(opened.Create(root, key, KEY_READ));
    return opened.ReadString(name).value_or(L"(none)");
}

TEST_F(Module, InstallationRecordsItsPath)
{
    auto* install = module.Export<HRESULT STDAPICALLTYPE(BOOL, LPCWSTR)>("DllInstall");
    // Removal must succeed even when nothing was installed.
    EXPECT_OK(install(FALSE, nullptr));
    EXPECT_OK(install(TRUE, nullptr));
    // The module lies beside the test program, so its path is expected to be that of the program
    // with another file name. Normalizing evens out redundant parts of the recorded path.
    EXPECT_EQ(
        ToPath(Registry(HKEY_LOCAL_MACHINE, kProductKey, L"ZeltoDigital.dll")).lexically_normal(),
        ThisModulePath().replace_filename(ModuleFileName(L"ZeltoDigital")));
    EXPECT_OK(install(FALSE, nullptr));
    EXPECT_EQ(Registry(HKEY_LOCAL_MACHINE, kProductKey, L"ZeltoDigital.dll"), L"(none)");
}

TEST_F(Module, AKeyThatCannotBeDeletedEndsTheRemovalWithAnError)
{
    if (kOnWindows)
        GTEST_SKIP() << "Windows has no key whose name is too long to be listed";
    // The name of 300 characters is beyond the 255 that Windows allows for a key. The key lies two
    // levels below the product key, so removal meets it only while working through the subkeys.
    const std::wstring stuck = std::wstring(kProductKey) + L"\\a\\" + std::wstring(300, L'b');
    ASSERT_OK(WriteRegistryString(HKEY_LOCAL_MACHINE, stuck, nullptr, L"x"));
    auto* install = module.Export<HRESULT STDAPICALLTYPE(BOOL, LPCWSTR)>("DllInstall");
    EXPECT_HR(install(FALSE, nullptr), E_ACCESSDENIED);
}

// Registration lists 13 filters on each platform, including the preview renderer that can be
// created only on Windows.
TEST_F(Module, RegistersEveryClassAndThirteenFiltersAndTakesThemOutAgain)
{
    // How many of the manifest's classes have that value in the key BEFORE{clsid}AFTER.
    const auto count = [](const std::wstring& before, const wchar_t* after, const wchar_t* name) {
        return std::ranges::count_if(kManifestClasses, [&](const wchar_t* clsid) {
            return Registry(HKEY_CLASSES_ROOT, before + clsid + after, name) != L"(none)";
        });
    };
    const auto servers = [&] { return count(L"CLSID\\", L"\\InprocServer32", nullptr); };
    const auto filters = [&] {
        return count(L"CLSID\\" + GuidText(kFilterCategory) + L"\\Instance\\", L"",
                     L"FriendlyName");
    };
    ASSERT_OK(module.Export<Plain>("DllRegisterServer")());
    EXPECT_EQ(servers(), 36);
    EXPECT_EQ(filters(), 13);
    ASSERT_OK(module.Export<Plain>("DllUnregisterServer")());
    EXPECT_EQ(servers(), 0);
    EXPECT_EQ(filters(), 0);
}

// Merely using the module must not leave a product key behind for the current user.
TEST(Settings, LoadingTheModuleAndMakingAProfileWriteNothing)
{
    const PrivateRegistry registry;
    const TempFolder folder;
    const std::wstring name = ModuleFileName(L"ZeltoDigital");
    // A copy of its own, so that it loads afresh and reads its settings now.
    std::filesystem::copy_file(ThisModulePath().replace_filename(name), folder / name);
    {
        // The library is declared first in this block and so goes last, after the profile and the
        // enumerator whose code it holds. The block ends before the registry is checked, so
        // anything written while unloading would be found too.
        const Library module(folder / name);
        std::remove_pointer_t<ZDCreateObjectFunction>* create;
        ASSERT_TRUE(module.Bind(create, "CreateObject"));
        ComPtr<IUnknown> object;
        ASSERT_OK(create(CLSID_ZDEnumProfiles, object.Put()));
        ComPtr<IZDProfile> profile;
        EXPECT_OK(Query<IZDEnumProfiles>(object)->CreateProfile(kZDStandardProfile, profile.Put()));
    }
    EXPECT_HR(RegistryKey().Open(HKEY_CURRENT_USER, kProductKey),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Calls the linked registration functions with a table of one filter. Its creator is null because
// nothing here creates the object. Unregistering with nothing registered and registering twice
// must both succeed.
TEST(Registration, AFilterLandsInThePrivateCategoryAloneAndLeavesWithTheSettings)
{
    const PrivateRegistry registry;
    const GUID clsid = CLSID_ZDMP4Muxer;
    const CFactoryTemplate classes[] = {{L"Test filter", &clsid, nullptr, &kMuxerSetup}};
    const std::wstring server = L"CLSID\\" + GuidText(clsid) + L"\\InprocServer32";
    const auto nameIn = [&](const std::wstring& category) {
        return Registry(HKEY_CLASSES_ROOT,
                        L"CLSID\\" + category + L"\\Instance\\" + GuidText(clsid), L"FriendlyName");
    };
    EXPECT_OK(UnregisterClasses(classes));

    EXPECT_OK(RegisterClasses(classes));
    EXPECT_OK(RegisterClasses(classes));
    // The registration code runs inside the test program here, so the recorded server is the
    // program's own path.
    EXPECT_EQ(Registry(HKEY_CLASSES_ROOT, server), FromPath(ThisModulePath()));
    EXPECT_EQ(Registry(HKEY_CLASSES_ROOT, server, L"ThreadingModel"), L"Both");
    EXPECT_EQ(nameIn(GuidText(kFilterCategory)), L"Test filter");
    EXPECT_EQ(nameIn(L"{083863F1-70DE-11D0-BD40-00A0C911CE86}"), L"(none)") << "DirectShow's own";

    // Two levels of subkeys make sure that unregistering removes the user's settings as a whole
    // tree and not just an empty key.
    const std::wstring settings = std::wstring(kProductKey) + L"\\a\\b";
    ASSERT_OK(WriteRegistryString(HKEY_CURRENT_USER, settings, nullptr, L"x"));
    EXPECT_OK(UnregisterClasses(classes));
    EXPECT_EQ(Registry(HKEY_CLASSES_ROOT, server), L"(none)");
    EXPECT_EQ(nameIn(GuidText(kFilterCategory)), L"(none)");
    EXPECT_EQ(Registry(HKEY_CURRENT_USER, settings), L"(none)");
}

TEST(ObjectTable, HasEachClassOfTheManifestOnceAndNeedsNoRegistration)
{
    std::vector<std::wstring> classes;
    for (const CFactoryTemplate& row : ObjectTable())
        classes.push_back(GuidText(*row.clsid));
    std::ranges::sort(classes);
    EXPECT_THAT(classes, testing::ElementsAreArray(kManifestClasses));
    // The comparison above would let a class through that is twice in both lists; this does not.
    EXPECT_EQ(std::ranges::adjacent_find(classes), classes.end());

    ComPtr<IVersion> version;
    // The registry is not set up in this test, so the class has to come from the table.
    EXPECT_OK(CreateObjectInstance(CLSID_ZDChapters, version));
    ComPtr<IFilterGraph> graph;
    // S_FALSE also counts as success for SUCCEEDED, so a caller that must tell this case from the
    // one above has to compare the code itself.
    EXPECT_HR(CreateObjectInstance(CLSID_FilterGraph, graph), S_FALSE);
}

} // namespace
} // namespace zelto::test
