// The command line. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelto::host {

inline constexpr char kUsage[] = R"(usage: zelto-encode --list
       zelto-encode [OPTION]... [--] INPUT OUTPUT

  --profile NAME|ID       one of those that --list prints; the default is Standard
  --builder               encode through the graph builder, not the encoding sink
  --subtitles FILE        add a SubRip, MicroDVD or SubViewer file as a subpicture track
  --two-pass              analyse the input first
  --target-size BYTES     choose bit rates and picture size for a file of that size
  --set OBJECT:KEY=VALUE  change a value of the profile; OBJECT may be empty
  --                      end the options, so that INPUT or OUTPUT may begin with -
)";

struct Setting {
    std::string object;
    std::string key;
    std::string value;
};

struct Options {
    bool help = false;
    bool list = false;
    std::string profile;
    std::string subtitles;
    bool builder = false;
    bool twoPass = false;
    std::int64_t targetSize = 0;
    std::vector<Setting> settings;
    std::string input;
    std::string output;
};

/// A command that cannot be carried out, whatever its input holds: exit status 2. What the parse
/// finds wrong is followed by the usage, and what a later check finds by its cause alone.
struct UsageError {
    std::string reason;
};

/// Throws UsageError.
Options ParseOptions(std::span<const std::string> arguments);

} // namespace zelto::host
