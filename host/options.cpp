/*
 * Turns the command's words into Options in one pass and throws UsageError at the first one that
 * does not fit. The loop tells options from file names, and the helpers above it check single
 * values. What depends on the whole command, such as the count of files, waits until the loop is
 * done. No file is opened here.
 */
#include "host/options.h"

#include "host/number.h"
#include "platform/text.h"

namespace zelto::host {
namespace {

std::int64_t ParseSize(const std::string& text)
{
    // Text that is no number, overflows or has anything after its digits becomes 0 and is refused
    // with 0 and negatives, so a targetSize of 0 means that none was given.
    const std::int64_t size = ParseNumber<std::int64_t>(text).value_or(0);
    return size > 0 ? size : throw UsageError{"--target-size needs a number of bytes, not " + text};
}

Setting ParseSetting(const std::string& text)
{
    const std::size_t colon = text.find(':'), equals = text.find('=');
    // The first colon and the first equals sign count: ":a=b=c" gives an empty object, the key "a"
    // and the value "b=c", while "a=b:c" and "x:=1" are refused.
    if (colon == text.npos || equals == text.npos || equals <= colon + 1)
        throw UsageError{"--set needs OBJECT:KEY=VALUE, not " + text};
    return {text.substr(0, colon), text.substr(colon + 1, equals - colon - 1),
            text.substr(equals + 1)};
}

// An empty one would choose the default, as no --profile does, which is not what was asked.
std::string ParseProfile(std::string text)
{
    return !text.empty() ? text : throw UsageError{"--profile needs a name or an ID, not nothing"};
}

} // namespace

Options ParseOptions(std::span<const std::string> arguments)
{
    Options options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string& word = *next++;
        const auto value = [&] {
            // Takes the next word whatever it is, so "--profile --list" asks for a profile called
            // "--list".
            return next != arguments.end() ? *next++ : throw UsageError{word + " needs a value"};
        };
        if (optionsEnded || !word.starts_with('-'))
            files.push_back(word);
        else if (word == "--")
            optionsEnded = true;
        else if (word == "--help")
            options.help = true;
        else if (word == "--list")
            options.list = true;
        else if (word == "--profile")
            options.profile = ParseProfile(value());
        else if (word == "--builder")
            options.builder = true;
        else if (word == "--subtitles")
            options.subtitles = value();
        else if (word == "--two-pass")
            options.twoPass = true;
        else if (word == "--target-size")
            options.targetSize = ParseSize(value());
        else if (word == "--set")
            options.settings.push_back(ParseSetting(value()));
        else
            throw UsageError{"unknown option " + word};
    }
    // Either one must be the only word, so "--list" beside a file name is refused.
    if (options.help || options.list)
        return arguments.size() == 1 ? options : throw UsageError{"too many arguments"};
    if (files.size() != 2)
        throw UsageError{"give one input and one output"};
    options.input = files[0];
    options.output = files[1];
    // It has to pass through COM as wide text.
    if (!IsUtf8(options.output))
        throw UsageError{"the output's name is not UTF-8"};
    return options;
}

} // namespace zelto::host
