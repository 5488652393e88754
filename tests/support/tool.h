// Runs a program of the machine (ffmpeg, djpeg, xmllint, ...), also from a test under Wine.
//
//     const ToolResult decoded = RunTool({"djpeg", "-pnm", folder / "picture.jpg"});
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::test {

// One word of a command. A path becomes the name that the program knows the file by.
struct ToolArgument {
    ToolArgument(const char* word) : text(word) {}
    ToolArgument(std::string word) : text(std::move(word)) {}
    ToolArgument(int number) : text(std::to_string(number)) {}
    ToolArgument(const std::filesystem::path& file);

    std::string text;
};

using Command = std::vector<ToolArgument>;

struct ToolResult {
    int status;
    std::string output; // byte for byte
    std::string errors;
};

ToolResult RunTool(const Command& command);

// The output of a program that has to succeed; throws with its errors if it does not.
std::string ToolOutput(const Command& command);

} // namespace zelto::test
