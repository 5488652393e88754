#include "host/profile_files.h"

#include "baseclasses/scope_guard.h"
#include "host/profiles.h"
#include "platform/image.h"
#include "platform/text.h"

#include <zelto/watermark.h>

#include <filesystem>
#include <fstream>

namespace zelto::host {
namespace {

namespace fs = std::filesystem;

constexpr char kWatermarkObject[] = "watermark.0";
// The module's settings, which it reads and never writes.
constexpr wchar_t kProductKey[] = L"Software\\ZeltoDigital";
constexpr wchar_t kStatisticsSetting[] = L"Encoding.Temp";

// The module keeps a picture's file name in this many bytes, with its end.
constexpr std::size_t kFileNameBytes = MAX_PATH;

LONG IntOf(Variant value, LONG missing)
{
    return SUCCEEDED(value.ChangeType(VT_I4)) ? value.lVal : missing;
}

std::wstring TextIn(Variant value)
{
    return SUCCEEDED(value.ChangeType(VT_BSTR)) && value.bstrVal ? value.bstrVal : L"";
}

// The folder as the module finds it: the setting, or else the user's temporary folder. The second
// says which.
std::pair<std::wstring, bool> StatisticsFolder()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        const ScopeGuard close([&] { RegCloseKey(key); });
        WCHAR folder[MAX_PATH + 1]{};
        DWORD type = 0, size = sizeof folder - sizeof(WCHAR);
        if (RegQueryValueExW(key, kStatisticsSetting, nullptr, &type,
                             reinterpret_cast<BYTE*>(folder), &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            return {folder, true};
    }
    WCHAR folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return {{folder, length <= MAX_PATH ? length : 0}, false};
}

} // namespace

void CheckWatermark(IZDProfile* profile)
{
    const auto value = [&](const char* key) { return ValueOf(profile, kWatermarkObject, key); };
    if (IntOf(value("video.watermark.enabled"), 0) == 0 ||
        IntOf(value("video.watermark.source"), IZDWatermark::kResource) != IZDWatermark::kFile)
        return;
    const std::wstring name = TextIn(value("video.watermark.file.name"));
    if (name.empty())
        throw Failure("the watermark's picture is to come from a file, but " +
                          std::string(kWatermarkObject) + " names none",
                      E_INVALIDARG);
    const std::string picture = "the watermark's picture " + ToUtf8(name);
    const std::string cannotRead = "cannot read " + picture;
    if (ToAnsi(name).size() >= kFileNameBytes)
        throw Failure(cannotRead, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    const fs::path file = ToPath(name);
    std::error_code error;
    if (!fs::exists(file, error))
        throw Failure(cannotRead, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    if (fs::is_directory(file, error))
        throw Failure(picture + " is a folder, not a file", E_INVALIDARG);
    if (!std::ifstream(file, std::ios::binary))
        throw Failure(cannotRead, E_ACCESSDENIED);
    // What the filter loads it with.
    if (!LoadBitmapFile(file))
        throw Failure(picture + " is not a BMP picture that can be read",
                      VFW_E_INVALID_FILE_FORMAT);
}

void CheckStatisticsFolder()
{
    const auto [folder, isSetting] = StatisticsFolder();
    const std::string where =
        isSetting ? " (" + ToUtf8(kStatisticsSetting) + ")" : " (the temporary folder)";
    if (folder.empty())
        throw Failure(std::string("cannot make the two-pass statistics, as ") +
                          (isSetting ? ToUtf8(kStatisticsSetting) + " names no folder"
                                     : "there is no temporary folder"),
                      E_INVALIDARG);
    const std::string cannotMake =
        "cannot make the two-pass statistics in " + ToUtf8(folder) + where;
    std::error_code error;
    if (!fs::exists(ToPath(folder), error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    if (!fs::is_directory(ToPath(folder), error))
        throw Failure(cannotMake + ", as it is a file, not a folder", E_INVALIDARG);
    WCHAR made[MAX_PATH];
    if (GetTempFileNameW(folder.c_str(), L"zd", 0, made) == 0)
        throw Failure(cannotMake, E_ACCESSDENIED);
    fs::remove(ToPath(made), error);
}

} // namespace zelto::host
