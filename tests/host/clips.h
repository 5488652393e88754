// Input files, made by ffmpeg.
#pragma once

#include "tests/support/probe.h"

#include <iterator>
#include <sstream>

namespace zelto::test {

// A command's words, from a text in which none has a blank.
inline Command Words(const std::string& text)
{
    std::istringstream words(text);
    return {std::istream_iterator<std::string>(words), {}};
}

inline Command operator+(Command first, const Command& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline std::filesystem::path MakeClip(const std::filesystem::path& file, const std::string& recipe)
{
    ToolOutput(Words("ffmpeg -v error " + recipe) + Command{file});
    return file;
}

inline const std::string kPictures = "-f lavfi -i testsrc2=160x120:25 ";
inline const std::string kSound = "-f lavfi -i sine=440:r=48000 ";

} // namespace zelto::test
