// The debug log of this process, as a test reads it.
#pragma once

#include "core/settings.h"
#include "core/trace.h"
#include "platform/registry_key.h"
#include "tests/support/check.h"
#include "tests/support/files.h"
#include "tests/support/private_registry.h"

#include <string>

namespace zelto::test {

// While it lives, the errors of this process, or also its lesser entries, go to a log file of its
// own.
class RecordedLog {
public:
    explicit RecordedLog(TraceLevel level = TraceLevel::Error)
    {
        for (const wchar_t* name : {L"Debug.Enable", L"Debug.Compact"})
            Set(name, L"1");
        Set(L"Debug.Level", std::to_wstring(static_cast<int>(level)));
        Set(L"Debug.Path", FromPath(m_file));
        CDebugLog::Instance().ReadSettings();
    }
    ~RecordedLog()
    {
        Set(L"Debug.Enable", L"0");
        CDebugLog::Instance().ReadSettings();
    }

    /// Empty while nothing has been logged.
    std::string Text() const { return exists(m_file) ? ReadText(m_file) : ""; }

private:
    static void Set(const wchar_t* name, const std::wstring& value)
    {
        Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, name, value));
    }

    const PrivateRegistry m_registry;
    const TempFolder m_folder;
    const std::filesystem::path m_file = m_folder / "debug.log";
};

} // namespace zelto::test
