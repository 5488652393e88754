// A command-line program's arguments and messages, in UTF-8 on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Those after the program's name, given what main was given.
std::vector<std::string> ProgramArguments(int count, char** values);

bool StandardErrorIsTerminal();
void WriteStandardError(std::string_view text);

// The environment variable that gives the temporary folder, or nothing where none is set and the
// system's own folder serves.
std::string TemporaryFolderVariable();

} // namespace zelto
