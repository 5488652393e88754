/*
 * Writes the command into a shell script in a temporary folder and reads its output, errors and
 * exit status back from files once the script is done.
 */
#include "tests/support/tool.h"

#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <stdexcept>

namespace zelto::test {
namespace {

std::string Quoted(const Command& command)
{
    std::string line;
    for (const ToolArgument& word : command) {
        line += '\'';
        // A quote closes the string, is escaped and reopens it: it's becomes 'it'\''s'.
        for (const char c : word.text)
            line += c == '\'' ? "'\\''" : std::string(1, c);
        // Without the space, the 2 of a following "2>" would join the path.
        line += "' ";
    }
    return line;
}

} // namespace

ToolArgument::ToolArgument(const std::filesystem::path& file) : text(ShellPath(file)) {}

ToolResult RunTool(const Command& command)
{
    const TempFolder folder;
    // The done file comes last, as RunScript can return once it exists, and echo directly follows
    // the command, because $? holds only the latest status.
    WriteText(folder / "script", "exec </dev/null >" + Quoted({folder / "output"}) + "2>" +
                                     Quoted({folder / "errors"}) + "\n" + Quoted(command) +
                                     "\necho $? >" + Quoted({folder / "status"}) + "\n: >" +
                                     Quoted({folder / "done"}) + "\n");
    RunScript(folder / "script", folder / "done");
    return {std::stoi(ReadText(folder / "status")), ReadText(folder / "output"),
            ReadText(folder / "errors")};
}

std::string ToolOutput(const Command& command)
{
    ToolResult result = RunTool(command);
    if (result.status != 0)
        throw std::runtime_error(Quoted(command) + "ended with " + std::to_string(result.status) +
                                 ": " + result.errors);
    return std::move(result.output);
}

} // namespace zelto::test
