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

// Pictures beside sound, coded without loss, so that only what the program does to them tells.
inline std::filesystem::path LosslessClip(const std::filesystem::path& file, int seconds)
{
    return MakeClip(file,
                    kPictures + kSound + "-t " + std::to_string(seconds) + " -c:v ffv1 -c:a flac");
}

} // namespace zelto::test
