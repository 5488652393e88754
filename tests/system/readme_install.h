// What the README's examples are built from: an install of this build, and the examples' code.
#pragma once

#include "tests/support/files.h"
#include "tests/support/probe.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelto::test {

// Installs this build into `prefix`, as the README says.
inline void InstallThisBuild(const std::filesystem::path& prefix)
{
    ToolOutput({ZELTO_CMAKE, "--install", ZELTO_BUILD_FOLDER, "--prefix", prefix});
}

// Every example of the README, in its order. The README is read by the machine's own tools, which
// know its name also under Wine.
inline std::string ReadmeCode()
{
    const std::string readme = ToolOutput({"cat", ZELTO_README});
    const std::string opening = "```cpp\n";
    std::string code;
    for (std::size_t start = readme.find(opening); start != std::string::npos;
         start = readme.find(opening, start + 1)) {
        const std::size_t end = readme.find("```", start + opening.size());
        if (end == std::string::npos)
            throw std::runtime_error("an example of the README does not end");
        code += readme.substr(start + opening.size(), end - start - opening.size());
    }
    return code;
}

// What a host of the README makes of two seconds of pictures and sound: a file of 50 pictures and
// AAC sound, which decodes clean.
inline void ExpectTwoSecondsEncoded(const std::filesystem::path& file)
{
    const ProbeReport report = Probe(file);
    ASSERT_EQ(report.streams.size(), 2u);
    EXPECT_EQ(report.PacketsOf(0).size(), 50u);
    EXPECT_EQ(report.streams.at(1)["codec_name"], "aac");
    EXPECT_EQ(DecodeErrors(file), "");
}

// The words of the README's command that begins with `program`, over the lines that a backslash
// at their end joins; none where it has no such command.
inline std::vector<std::string> ReadmeCommand(const std::string& program)
{
    std::istringstream lines(ToolOutput({"cat", ZELTO_README}));
    std::vector<std::string> words;
    bool goesOn = false;
    for (std::string line; std::getline(lines, line) && (words.empty() || goesOn);) {
        std::istringstream read(line);
        std::vector<std::string> these;
        for (std::string word; read >> word;)
            these.push_back(word);
        goesOn = !these.empty() && these.back() == "\\";
        if (goesOn)
            these.pop_back();
        if (!words.empty() || (!these.empty() && these.front() == program))
            words.insert(words.end(), these.begin(), these.end());
    }
    return words;
}

} // namespace zelto::test
