#include "baseclasses/bstr.h"
#include "core/display_vendor.h"
#include "core/param_set.h"
#include "core/settings.h"
#include "core/trace.h"
#include "core/two_pass_file.h"
#include "tests/support/check.h"
#include "tests/support/private_registry.h"

#include <dshow.h>
#include <zelto/classes.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

TEST(Format, PrintsByTheArgumentsOwnType)
{
    const char* none = nullptr;
    EXPECT_EQ(Format("%s %s %s [%s]", "a", std::string("b"), L"c", none), "a b c []");
    EXPECT_EQ(Format("%d %i %d %u", -5'000'000'000, true, TraceLevel::Warning, -1),
              "-5000000000 1 2 4294967295");
    EXPECT_EQ(Format("%08X %0x %03d %-3d|%3s 100%%", E_FAIL, 255, -5, 7, "x"),
              "80004005 ff -05 7  |  x 100%");
    EXPECT_EQ(Format("%.2f %g", 29.976, 0.5f), "29.98 0.5");
    EXPECT_EQ(Format("%s", CLSID_ZDParamSet), "{40000001-E965-440D-9C3E-E04704629F99}");
    EXPECT_THAT(Format("%p", reinterpret_cast<void*>(0xAB)), EndsWith("000000AB"));
}

TEST(HResultText, IsANameOrHexadecimal)
{
    EXPECT_EQ(HResultText(S_FALSE), "S_FALSE");
    EXPECT_EQ(HResultText(VFW_E_WRONG_STATE), "VFW_E_WRONG_STATE");
    EXPECT_EQ(HResultText(0x800403F2), "VFW_E_BAD_KEY");
    EXPECT_EQ(HResultText(0x8007007A), "8007007a");
    EXPECT_EQ(HResultText(2), "2");
}

class Settings : public testing::Test {
protected:
    static void Set(const wchar_t* name, const std::wstring& value)
    {
        Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, name, value));
    }

    PrivateRegistry registry;
    TempFolder folder;
};

TEST_F(Settings, AValueIsReadOnceAndABadOneGivesTheDefault)
{
    Set(L"Debug.Size", std::wstring(300, L'1'));
    Set(L"Encoding.Temp", {});
    CRegistrySettings settings;
    EXPECT_EQ(settings.Get(L"Debug.Size"), L"256");
    EXPECT_EQ(settings.Get(L"Encoding.Temp"), L"");
    EXPECT_EQ(settings.Get(L"debug.level"), L"");
    EXPECT_EQ(settings.Get(L"Debug.Level"), L"0");
    EXPECT_TRUE(settings.Get(L"Debug.Path").ends_with(L"ZeltoDebug.log"));
    Set(L"Debug.Level", L"3");
    EXPECT_EQ(settings.Get(L"Debug.Level"), L"0");
    EXPECT_EQ(CRegistrySettings().Get(L"Debug.Level"), L"3");
}

TEST_F(Settings, WithoutTheKeyEveryDefaultHoldsAndNothingIsCreated)
{
    CRegistrySettings settings;
    EXPECT_EQ(settings.Get(L"Debug.Level"), L"0");
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    EXPECT_EQ(settings.Get(L"Encoding.Temp"), temp);
    std::wstring name = L"avc";
    ASSERT_OK(EnsureTwoPassTempFile(name));
    EXPECT_EQ(ToPath(name).parent_path(), ToPath(temp).parent_path());
    fs::remove(ToPath(name));
    EXPECT_HR(RegistryKey().Open(HKEY_CURRENT_USER, kProductKey),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(Settings, ATwoPassFileIsKeptOnlyIfItIsARealOne)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder.Path());
    Set(L"Encoding.Temp", FromPath(folder.Path()));
    WriteText("avc", "the user's");
    fs::create_directory("folder");
    for (const std::wstring_view given : {L"avc", L"folder", L"missing"}) {
        BSTR name = Bstr(given).Detach();
        EXPECT_OK(EnsureTwoPassTempFile(&name));
        std::wstring made = name;
        SysFreeString(name);
        EXPECT_THAT(ToPath(made).filename().string(), StartsWith("zd"));
        EXPECT_EQ(ReadText(ToPath(made)), "");
        std::wstring again = made;
        EXPECT_OK(EnsureTwoPassTempFile(again));
        EXPECT_EQ(again, made);
    }
    fs::current_path(before);

    for (const std::wstring& temp : {std::wstring(), FromPath(folder / "missing")}) {
        Set(L"Encoding.Temp", temp);
        std::wstring name = L"tmp";
        EXPECT_HR(EnsureTwoPassTempFile(name), E_FAIL);
        EXPECT_EQ(name, L"tmp");
    }
}

class Log : public Settings {
protected:
    Log() { Set(L"Debug.Path", FromPath(file)); }

    static std::string Line(const char* text, int id = 10)
    {
        return Format("%s, id: %d, file: , line: 0, thread: 0x%08X\r\n", text, id,
                      GetCurrentThreadId());
    }

    fs::path file = folder / "debug.log";
};

TEST_F(Log, IsOffUnlessEnabled)
{
    Set(L"Debug.Level", L"3");
    CDebugLog().Add("lost", 10, TraceLevel::Error);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Log, CachedEntriesShareOneFrameAtTheEnd)
{
    Set(L"Debug.Enable", L"1");
    Set(L"Debug.Cache", L"1");
    Set(L"Debug.Level", L" 2 or so");
    {
        CDebugLog log;
        log.Add("first", 10, TraceLevel::Error);
        log.Add("too fine", 10, TraceLevel::Progress);
        log.Add("second", 10, TraceLevel::Warning);
        EXPECT_FALSE(fs::exists(file));
    }
    const std::string text = ReadText(file);
    EXPECT_THAT(text, StartsWith("---------- Log started at:"));
    EXPECT_THAT(text, HasSubstr(" ----------\r\nCommand line: "));
    EXPECT_THAT(text, EndsWith(Format("\r\nProcess Id: 0x%08X\r\n", GetCurrentProcessId()) +
                               Line("first") + Line("second") + "---------- End ----------\r\n"));
}

TEST_F(Log, StartsAgainOncePastItsSize)
{
    for (const wchar_t* name : {L"Debug.Enable", L"Debug.Compact", L"Debug.Level", L"Debug.Size"})
        Set(name, L"1");
    const std::string full(1024, 'x');
    WriteText(file, full);
    CDebugLog::Instance().ReadSettings();
    kMuxerLog.Check(S_FALSE, "fine %s");
    kMuxerLog.Check(E_FAIL, "FAILED - %s");
    EXPECT_EQ(ReadText(file), full + Line("FAILED - E_FAIL"));
    NewParamSet()->GetParam(nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadText(file), Line("CParamSet::GetParam: FAILED - key pointer is NULL", 24));

    Set(L"Debug.Enable", L"0");
    CDebugLog::Instance().ReadSettings();
}

TEST(DisplayVendor, CanBePretended)
{
    constexpr ULONG kNobody = 0xFFFF;
    {
        const ScopedDisplayVendor vendor(kNobody);
        EXPECT_TRUE(IsDisplayDeviceVendorId(kNobody));
        EXPECT_FALSE(IsDisplayDeviceVendorId(kNvidiaVendorId));
    }
    EXPECT_FALSE(IsDisplayDeviceVendorId(kNobody));
}

} // namespace
} // namespace zelto::test
