#include "core/two_pass_file.h"

#include "baseclasses/bstr.h"
#include "baseclasses/result.h"
#include "core/settings.h"
#include "platform/text.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>

namespace zelto {
namespace {

// The names of the files that EnsureTwoPassTempFile made, which no host has chosen.
class MadeFiles {
public:
    static MadeFiles& Instance()
    {
        static MadeFiles made;
        return made;
    }

    void Add(std::wstring name)
    {
        const std::lock_guard lock(m_mutex);
        m_names.insert(std::move(name));
    }
    bool Remove(const std::wstring& name)
    {
        const std::lock_guard lock(m_mutex);
        return m_names.erase(name) != 0;
    }

private:
    std::mutex m_mutex;
    std::set<std::wstring> m_names;
};

} // namespace

bool IsTwoPassPlaceholder(std::wstring_view name)
{
    // What the built-in profiles store, and the codec names that stand in for a deleted file.
    constexpr std::wstring_view kWords[] = {L"tmp",  L"mp4",  L"263", L"avc", L"mpeg4",
                                            L"h263", L"mjpg", L"aac", L"mp3", L"mp2",
                                            L"ac3",  L"dts",  L"pcm", L"amr"};
    return std::ranges::find(kWords, name) != std::end(kWords);
}

bool IsUsableTwoPassFile(std::wstring_view name)
{
    const std::filesystem::path path = ToPath(name);
    std::error_code error;
    return !IsTwoPassPlaceholder(name) && std::filesystem::is_regular_file(path, error) &&
           std::fstream(path, std::ios::in | std::ios::out).is_open();
}

HRESULT EnsureTwoPassTempFile(std::wstring& name)
{
    if (IsUsableTwoPassFile(name))
        return S_OK;
    const std::wstring folder = CRegistrySettings().Get(L"Encoding.Temp");
    wchar_t created[MAX_PATH];
    if (folder.empty() || GetTempFileNameW(folder.c_str(), L"zd", 0, created) == 0)
        return E_FAIL;
    MadeFiles::Instance().Add(created);
    name = created;
    return S_OK;
}

HRESULT EnsureTwoPassTempFile(BSTR* name)
{
    if (!name || !*name)
        return E_POINTER;
    return Guarded([&] {
        std::wstring text = *name;
        RETURN_IF_FAILED(EnsureTwoPassTempFile(text));
        if (text != *name)
            SysFreeString(std::exchange(*name, Bstr(text).Detach()));
        return S_OK;
    });
}

void SpentTwoPassFile::Reset(std::wstring_view name)
{
    if (name == m_name)
        return;
    if (!m_name.empty() && MadeFiles::Instance().Remove(m_name)) {
        std::error_code ignored;
        std::filesystem::remove(ToPath(m_name), ignored);
    }
    m_name = name;
}

} // namespace zelto
