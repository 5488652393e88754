/*
 * Reads arguments, checks for a terminal and writes error text through plain C and POSIX calls.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zelto {

std::vector<std::string> ProgramArguments(int count, char** values)
{
    // With a count of 0 nothing is skipped, so the list is empty.
    return {values + (count > 0), values + count};
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO);
}

void WriteStandardError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string TemporaryFolderVariable()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? "TMPDIR" : "";
}

} // namespace zelto
