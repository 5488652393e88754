/*
 * Runs a script with /bin/sh and waits until it ends.
 */
#include "tests/support/shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelto::test {

std::string ShellPath(const std::filesystem::path& file)
{
    return std::filesystem::absolute(file).string();
}

// Throws only if the shell cannot be started; the script's exit status is not passed on.
void RunScript(const std::filesystem::path& script, const std::filesystem::path&)
{
    std::string shell = "/bin/sh";
    std::string file = ShellPath(script);
    char* const arguments[] = {shell.data(), file.data(), nullptr};
    pid_t child;
    // posix_spawn returns its error number instead of setting errno.
    if (const int error = posix_spawn(&child, shell.c_str(), nullptr, nullptr, arguments, environ))
        throw std::system_error(error, std::generic_category(), shell);
    // A signal can interrupt the wait, which then starts again.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace zelto::test
