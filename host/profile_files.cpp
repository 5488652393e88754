#include "host/profile_files.h"

#include "host/profiles.h"
#include "platform/image.h"
#include "platform/registry_key.h"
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
    RegistryKey key;
    if (SUCCEEDED(key.Open(HKEY_CURRENT_USER, kProductKey)))
        if (auto folder = key.ReadString(kStatisticsSetting))
            return {std::move(*folder), true};
    WCHAR folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return {{folder, length <= MAX_PATH ? length : 0}, false};
}

// A folder as the user would write it, without the separator that the temporary folder ends in.
std::string Shown(std::wstring folder)
{
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    return ToUtf8(folder);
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
        throw Failure(cannotRead, HRESULT_FROM_WIN32(kErrorDirectoryNotSupported));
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
        "cannot make the two-pass statistics in " + Shown(folder) + where;
    std::error_code error;
    if (!fs::exists(ToPath(folder), error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    if (!fs::is_directory(ToPath(folder), error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    WCHAR made[MAX_PATH];
    if (GetTempFileNameW(folder.c_str(), L"zd", 0, made) == 0)
        throw Failure(cannotMake, E_ACCESSDENIED);
    if (!fs::remove(ToPath(made), error))
        throw Failure(cannotMake + ", as the file " + ToUtf8(made) +
                          " made there to try it cannot be removed",
                      E_ACCESSDENIED);
}

} // namespace zelto::host
