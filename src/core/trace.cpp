#include "core/trace.h"

#include "core/settings.h"
#include "platform/text.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace zelto {
namespace {

constexpr char kLineEnd[] = "\r\n";

std::vector<std::string> HeaderLines()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {Format("---------- Log started at:%02d:%02d:%02d.%03d ----------", now.wHour,
                   now.wMinute, now.wSecond, now.wMilliseconds),
            Format("Command line: %s", GetCommandLineW()),
            Format("Process Id: 0x%08X", GetCurrentProcessId())};
}

} // namespace

CDebugLog& CDebugLog::Instance()
{
    static CDebugLog log;
    return log;
}

void CDebugLog::ReadSettings()
{
    CRegistrySettings settings;
    const auto number = [&](const wchar_t* name) {
        return static_cast<int>(std::wcstol(settings.Get(name).c_str(), nullptr, 10));
    };
    const std::lock_guard lock(m_mutex);
    m_enabled = number(L"Debug.Enable") != 0;
    m_cache = number(L"Debug.Cache") != 0;
    m_compact = number(L"Debug.Compact") != 0;
    m_level = m_enabled ? number(L"Debug.Level") : 0;
    m_sizeLimit = std::uintmax_t{1024} * static_cast<DWORD>(number(L"Debug.Size"));
    m_path = settings.Get(L"Debug.Path");
}

void CDebugLog::Add(std::string_view text, int component, TraceLevel level)
{
    if (!Records(level))
        return;
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(Format("%s, id: %d, file: , line: 0, thread: 0x%08X", text, component,
                               GetCurrentThreadId()));
    if (!m_cache)
        WriteFile(std::exchange(m_entries, {}));
}

void CDebugLog::Flush() noexcept
try {
    const std::lock_guard lock(m_mutex);
    if (m_enabled)
        WriteFile(std::exchange(m_entries, {}));
} catch (const std::exception&) {
    // There is nowhere to report a log that cannot be written.
}

void CDebugLog::WriteFile(const std::vector<std::string>& entries) const
{
    const std::filesystem::path path = ToPath(m_path);
    std::error_code error;
    const bool tooLarge = std::filesystem::file_size(path, error) > m_sizeLimit && !error;
    std::ofstream file(path, std::ios::binary | (tooLarge ? std::ios::trunc : std::ios::app));
    const auto write = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            file << line << kLineEnd;
    };
    if (!m_compact)
        write(HeaderLines());
    write(entries);
    if (!m_compact)
        write({"---------- End ----------"});
}

HRESULT ComponentLog::Check(HRESULT hr, FormatString<std::string> format) const noexcept
try {
    return FAILED(hr) ? Fail(hr, format, HResultText(hr)) : hr;
} catch (const std::bad_alloc&) {
    return hr;
}

} // namespace zelto
