// The seam to the machine's own shell, which lies outside Wine. Tests use tool.h.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::test {

// The name that the shell knows a file by. The file's folder must exist.
std::string ShellPath(const std::filesystem::path& file);

// Has /bin/sh run the script, whose last act is to create the file `done`, and waits for it.
void RunScript(const std::filesystem::path& script, const std::filesystem::path& done);

} // namespace zelto::test
