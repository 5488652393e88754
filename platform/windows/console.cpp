#include "platform/console.h"

#include "platform/text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <memory>

namespace zelto {

// What main was given has lost all that the user's code page cannot hold.
std::vector<std::string> ProgramArguments(int count, char**)
{
    const std::unique_ptr<LPWSTR[], decltype(&LocalFree)> values(
        CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; values && i < count; ++i)
        arguments.push_back(ToUtf8(values[i]));
    return arguments;
}

bool StandardErrorIsTerminal()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

void WriteStandardError(std::string_view text)
{
    const std::wstring wide = FromUtf8(text);
    DWORD written;
    if (!WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), wide.data(), static_cast<DWORD>(wide.size()),
                       &written, nullptr))
        std::fwrite(text.data(), 1, text.size(), stderr);
}

// In the order that GetTempPathW tries them.
std::string TemporaryFolderVariable()
{
    for (const char* variable : {"TMP", "TEMP", "USERPROFILE"}) {
        if (GetEnvironmentVariableA(variable, nullptr, 0) > 1)
            return variable;
    }
    return {};
}

} // namespace zelto
