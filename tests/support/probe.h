// What ffprobe and ffmpeg make of a file.
//
//     EXPECT_EQ(Probe(file).streams.at(0)["codec_name"], "h264");
#pragma once

#include "tests/support/files.h"
#include "tests/support/tool.h"

#include <cstdint>
#include <map>

namespace zelto::test {

// One section of the report, under ffprobe's own keys; tags are "TAG:title" and so on.
struct ProbeSection {
    // Empty for a key that is missing.
    std::string operator[](const std::string& key) const;
    // These two throw for a key that is missing or no number.
    std::int64_t Int(const std::string& key) const;
    double Real(const std::string& key) const;

    std::map<std::string, std::string> fields;
};

struct ProbeReport {
    std::vector<ProbeSection> PacketsOf(int stream) const;

    ProbeSection format;
    std::vector<ProbeSection> streams;
    std::vector<ProbeSection> chapters;
    std::vector<ProbeSection> packets; // in the order read
    std::vector<ProbeSection> frames;  // with the option -show_frames
    std::string errors;                // what ffprobe complained of
};

// Throws if ffprobe cannot read the file.
ProbeReport Probe(const std::filesystem::path& file, const Command& options = {});

// Decodes all video and audio and gives ffmpeg's complaints: none for a sound file.
std::string DecodeErrors(const std::filesystem::path& file);

// What ffmpeg writes to its standard output, given these arguments before the "-".
Bytes Ffmpeg(const Command& arguments);

// In decibels, of 8-bit samples; 0 if the lengths differ.
double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace zelto::test
