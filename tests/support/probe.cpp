/*
 * Runs ffprobe and ffmpeg and turns their output into values for tests. Probe hands ffprobe's text
 * to Parse, which sorts it into the sections of a ProbeReport; fields stay text until Int or Real
 * converts them. The other functions decode a file to collect errors, return what ffmpeg writes,
 * or measure how close two buffers are.
 */
#include "tests/support/probe.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace zelto::test {
namespace {

// ffprobe writes "N/A" for a value it does not know, so that counts as missing too. The reference
// is valid only as long as the section's field.
const std::string& Required(const ProbeSection& section, const std::string& key)
{
    const auto field = section.fields.find(key);
    if (field == section.fields.end() || field->second == "N/A")
        throw std::runtime_error("ffprobe gives no " + key);
    return field->second;
}

ProbeReport Parse(const std::string& text)
{
    ProbeReport report;
    const std::map<std::string, std::vector<ProbeSection>*> lists{{"[STREAM]", &report.streams},
                                                                  {"[CHAPTER]", &report.chapters},
                                                                  {"[PACKET]", &report.packets},
                                                                  {"[FRAME]", &report.frames}};
    // Points to the section that receives the fields. Growing a list may move its sections, but
    // the pointer is set to the new last one in the same step.
    ProbeSection* section = &report.format;
    std::istringstream lines(text);
    // A line splits at its first '=', so a value may contain more of them. emplace keeps the first
    // value of a repeated key, so side data cannot replace a field already read. Closing lines
    // such as "[/PACKET]" match no case and are skipped.
    for (std::string line; std::getline(lines, line);) {
        // Side data is nested in a section, and its fields join that section's.
        if (const auto list = lists.find(line); list != lists.end())
            section = &list->second->emplace_back();
        else if (line == "[FORMAT]")
            section = &report.format;
        else if (const size_t equals = line.find('='); equals != line.npos)
            section->fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return report;
}

} // namespace

// Unlike Int and Real, this accepts a missing key, as an empty string, and returns "N/A" as it
// stands.
std::string ProbeSection::operator[](const std::string& key) const
{
    const auto field = fields.find(key);
    return field == fields.end() ? "" : field->second;
}

std::int64_t ProbeSection::Int(const std::string& key) const
{
    return std::stoll(Required(*this, key));
}

double ProbeSection::Real(const std::string& key) const
{
    return std::stod(Required(*this, key));
}

std::vector<ProbeSection> ProbeReport::PacketsOf(int stream) const
{
    std::vector<ProbeSection> found = packets;
    // Int throws if a packet has no stream index, so such a packet is not silently dropped.
    std::erase_if(found, [&](const auto& packet) { return packet.Int("stream_index") != stream; });
    return found;
}

ProbeReport Probe(const std::filesystem::path& file, const Command& options)
{
    Command command{
        "ffprobe",       "-v", "error", "-show_format", "-show_streams", "-show_packets",
        "-show_chapters"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(file);
    const ToolResult result = RunTool(command);
    if (result.status != 0)
        throw std::runtime_error("ffprobe fails: " + result.errors);
    ProbeReport report = Parse(result.output);
    // ffprobe can report errors and still exit with 0, so they are kept for the test to check.
    report.errors = result.errors;
    return report;
}

std::string DecodeErrors(const std::filesystem::path& file)
{
    // The question marks make the streams optional, so a file without video or without audio can
    // still be decoded. The null format discards the result.
    const ToolResult result = RunTool(
        {"ffmpeg", "-v", "error", "-i", file, "-map", "0:v?", "-map", "0:a?", "-f", "null", "-"});
    // The prefix keeps a failure from looking like an empty, error-free result when ffmpeg prints
    // nothing.
    return result.status == 0 ? result.errors : "ffmpeg fails: " + result.errors;
}

Bytes Ffmpeg(const Command& arguments)
{
    Command command{"ffmpeg", "-v", "error"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The output goes to stdout, which has no file extension, so the arguments must name the
    // format.
    command.push_back("-");
    const std::string output = ToolOutput(command);
    return {output.begin(), output.end()};
}

double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // 0 is the lowest score that two byte buffers can have.
    if (a.size() != b.size() || a.empty())
        return 0;
    double error = 0;
    for (size_t i = 0; i < a.size(); ++i)
        error += (a[i] - b[i]) * (a[i] - b[i]);
    // This is 255 squared over the mean squared error, in decibels. If each byte is off by 1, the
    // error equals the size and the result is about 48.1; equal buffers divide by zero and give
    // infinity.
    return 10 * std::log10(255.0 * 255 * static_cast<double>(a.size()) / error);
}

} // namespace zelto::test
