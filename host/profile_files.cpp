#include "host/profile_files.h"

#include "host/profiles.h"
#include "platform/console.h"
#include "platform/image.h"
#include "platform/registry_key.h"
#include "platform/text.h"

#include <zelto/watermark.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zelto::host {
namespace {

namespace fs = std::filesystem;

constexpr char kWatermarkObject[] = "watermark.0";
constexpr char kWatermarkFileKey[] = "video.watermark.file.name";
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

// Without the separator that the temporary folder ends in, as the user would write it, and as a
// file must be named to be told from a folder.
std::wstring WithoutSeparator(std::wstring folder)
{
    // A drive's root keeps its own, which names it.
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\') &&
           folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

// The folder as the module finds it, the setting or else the user's temporary folder, and what
// gave it.
struct StatisticsFolder {
    std::wstring path;
    bool isSetting = false;
    std::string variable; // of the temporary folder, where one gave it
};

StatisticsFolder FindStatisticsFolder()
{
    RegistryKey key;
    if (SUCCEEDED(key.Open(HKEY_CURRENT_USER, kProductKey)))
        if (auto folder = key.ReadString(kStatisticsSetting))
            return {WithoutSeparator(std::move(*folder)), true};
    WCHAR folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    return {WithoutSeparator({folder, length <= MAX_PATH ? length : 0}), false,
            TemporaryFolderVariable()};
}

// "(Encoding.Temp)", "(the temporary folder, from TMPDIR)".
std::string Source(const StatisticsFolder& folder)
{
    if (folder.isSetting)
        return " (" + ToUtf8(kStatisticsSetting) + ")";
    return " (the temporary folder" + (folder.variable.empty() ? "" : ", from " + folder.variable) +
           ")";
}

} // namespace

std::string RefusedByTheSystem(const fs::path& file)
{
    std::error_code error;
    const bool existed = fs::exists(file, error);
    errno = 0;
    if (std::ofstream(file, std::ios::app | std::ios::binary)) {
        if (!existed)
            fs::remove(file, error);
        return {};
    }
    const int cause = errno;
    return ", a folder that is there; the system says: " + std::generic_category().message(cause);
}

void CheckWatermark(IZDProfile* profile, const std::wstring& output)
{
    const auto value = [&](const char* key) { return ValueOf(profile, kWatermarkObject, key); };
    if (IntOf(value("video.watermark.enabled"), 0) == 0 ||
        IntOf(value("video.watermark.source"), IZDWatermark::kResource) != IZDWatermark::kFile)
        return;
    const std::string key = kWatermarkObject + std::string(":") + kWatermarkFileKey;
    const std::wstring name = TextIn(value(kWatermarkFileKey));
    if (name.empty())
        throw UsageError{"the watermark's picture is to come from a file, but " + key +
                         " names none"};
    const std::string picture = "the watermark's picture " + ToUtf8(name) + " (" + key + ")";
    const std::string cannotRead = "cannot read " + picture;
    if (ToAnsi(name).size() >= kFileNameBytes)
        throw Failure(cannotRead, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    const fs::path file = ToPath(name);
    std::error_code error;
    if (!fs::exists(file, error))
        throw Failure(cannotRead, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    if (fs::is_directory(file, error))
        throw UsageError{picture + " is a folder, not a file"};
    // The picture would be lost to the file made of it.
    if (fs::equivalent(file, ToPath(output), error))
        throw UsageError{"the output would overwrite " + picture};
    if (!std::ifstream(file, std::ios::binary))
        throw Failure(cannotRead, E_ACCESSDENIED);
    // What the filter loads it with.
    if (!LoadBitmapFile(file))
        throw Failure(picture + " is not a BMP picture that can be read",
                      VFW_E_INVALID_FILE_FORMAT);
}

void CheckStatisticsFolder()
{
    const StatisticsFolder folder = FindStatisticsFolder();
    if (folder.path.empty())
        throw Failure(std::string("cannot make the two-pass statistics, as ") +
                          (folder.isSetting ? ToUtf8(kStatisticsSetting) + " names no folder"
                                            : "there is no temporary folder"),
                      E_INVALIDARG);
    const std::string cannotMake =
        "cannot make the two-pass statistics in " + ToUtf8(folder.path) + Source(folder);
    const fs::path path = ToPath(folder.path);
    std::error_code error;
    if (!fs::exists(path, error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    if (!fs::is_directory(path, error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    WCHAR made[MAX_PATH];
    if (GetTempFileNameW(folder.path.c_str(), L"zd", 0, made) == 0) {
        // As the output's folder, one that is there may take no file for a reason of its own.
        const std::string refused = RefusedByTheSystem(path / "zd.tmp");
        throw Failure(cannotMake + refused, refused.empty() ? E_ACCESSDENIED : E_FAIL);
    }
    if (!fs::remove(ToPath(made), error))
        throw Failure(cannotMake + ", as the file " + ToUtf8(made) +
                          " made there to try it cannot be removed",
                      E_ACCESSDENIED);
}

} // namespace zelto::host
