// zelto-encode: the sample host. It encodes a file by one of the built-in profiles.

#include "baseclasses/apartment.h"
#include "baseclasses/scope_guard.h"
#include "host/encoding.h"
#include "host/modules.h"
#include "host/profile_files.h"
#include "host/profiles.h"
#include "platform/console.h"
#include "platform/text.h"

#include <zelto/classes.h>
#include <zelto/foreign/filters.h>
#include <zelto/system.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace zelto::host {
namespace {

enum ExitStatus { kComplete = 0, kFailed = 1, kBadUsage = 2 };

// Those that are created through COM; the module makes the rest for itself.
constexpr CLSID kZeltoClasses[] = {CLSID_ZDEnumProfiles, CLSID_ZDRenderer, CLSID_ZDGraphBuilder,
                                   CLSID_ZDSubpicEncoder, CLSID_ZDPlugInLoader};

std::atomic<bool> interrupted = false;

void Say(const std::string& line)
{
    WriteStandardError("zelto-encode: " + line + '\n');
}

// One line of a terminal, rewritten as the run goes on and cleared at its end.
class ProgressLine {
public:
    ProgressLine(std::string label, REFERENCE_TIME duration)
        : m_label(std::move(label)), m_duration(duration)
    {
    }
    ~ProgressLine() { Show(""); }

    void Update(REFERENCE_TIME position)
    {
        using std::to_string;
        const REFERENCE_TIME percent = position / (m_duration / 100 + 1);
        Show(m_label + ": " +
             (m_duration > 0 ? to_string(std::clamp<REFERENCE_TIME>(percent, 0, 100)) + '%'
                             : to_string(position / kUnitsPerSecond) + " s"));
    }

private:
    void Show(const std::string& text)
    {
        if (m_visible && text != m_shown)
            WriteStandardError('\r' + std::string(m_shown.size(), ' ') + '\r' + text);
        m_shown = text;
    }

    const bool m_visible = StandardErrorIsTerminal();
    const std::string m_label;
    const REFERENCE_TIME m_duration;
    std::string m_shown;
};

// What no input could mend: what the command asks of the profile, and the files that it names.
void CheckCommand(const Options& options, IZDProfile* profile)
{
    namespace fs = std::filesystem;
    // Only the system's own muxer takes subpictures. Another refuses them only as a type that it
    // has in common with nothing, as it might refuse the sound or the pictures, so what it would
    // say names no cause.
    if (!options.subtitles.empty() && !HasOwnMuxer(profile))
        throw UsageError{"cannot add the subtitles: only profiles that write MP4, 3GP or QuickTime "
                         "files take them"};
    const fs::path input(std::u8string(options.input.begin(), options.input.end()));
    std::error_code error;
    // Each stream reads it for itself, and so does each pass.
    if (fs::is_directory(input, error))
        throw UsageError{options.input + " is a folder, not a file to read"};
    if (fs::exists(input, error) && !fs::is_regular_file(input, error))
        throw UsageError{options.input + " is not a regular file, which each stream reads anew"};
    const fs::path subtitles = ToPath(FromUtf8(options.subtitles));
    if (fs::is_directory(subtitles, error))
        throw UsageError{options.subtitles + " is a folder, not a file of subtitles"};
    const fs::path output = ToPath(FromUtf8(options.output));
    if (fs::is_directory(output, error))
        throw UsageError{options.output + " is a folder, not a file to write"};
    if (fs::equivalent(input, output, error))
        throw UsageError{"the output would overwrite the input"};
    if (fs::equivalent(subtitles, output, error))
        throw UsageError{"the output would overwrite the subtitles"};
}

// A writer that cannot make the file calls its folder missing, as Linux tells of one that is there
// but takes no new file, such as /proc. Once it has, the file is tried here, where the system's
// reason is at hand; one that was not there is not left behind.
void CheckOutputCanBeMade(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path output = ToPath(FromUtf8(name));
    std::error_code error;
    const fs::path folder = fs::absolute(output, error).parent_path();
    const std::string cannotMake = "cannot make " + name + " in " + ToUtf8(FromPath(folder));
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        throw Failure(cannotMake, HRESULT_FROM_WIN32(ERROR_DIRECTORY));
    // Where the folder is missing, the writer is right.
    if (!fs::is_directory(folder, error))
        return;
    if (const std::string refused = RefusedByTheSystem(output); !refused.empty())
        throw Failure(cannotMake + refused, E_FAIL);
}

// A second pass shares the bits out with the whole input known; one pass can only aim at them.
// Pictures as plain as a still need fewer bits than any plan gives them, even at the finest.
void WarnOfSize(const Options& options, LONGLONG planned)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(ToPath(FromUtf8(options.output)), error);
    if (error)
        return;
    const std::string file = "the file is " + std::to_string(size) + " bytes, ";
    if (size > static_cast<std::uintmax_t>(options.targetSize))
        Say(file + "over the target size of " + std::to_string(options.targetSize) +
            (options.twoPass ? ": the encoder could not hold the pictures to the planned bit rate"
                             : ": one pass aims at the size but cannot promise it; --two-pass "
                               "comes closer"));
    else if (options.twoPass && IsWellBelow(LONGLONG(size), planned))
        Say(file + "more than 3% below the " + std::to_string(planned) +
            " planned: the pictures needed fewer bits than the plan gave them");
}

// "in.mp4 is cut short or damaged", and what the header shows that the cut took.
std::string CutShortOrDamaged(const Options& options, const FileSource& source)
{
    const std::string& said = source.WhatIsCut();
    return options.input + " is cut short or damaged" + (said.empty() ? "" : " (" + said + ")");
}

// In a first pass, gives the bytes into which every stream but the video was coded.
LONGLONG RunPass(const char* label, FileSource& source, IZDProfile* profile, const Options& options)
{
    // The builder takes a name of under four characters for none.
    constexpr std::size_t kShortestName = 4;
    std::wstring output = FromUtf8(options.output);
    if (output.size() < kShortestName)
        output = FromPath(std::filesystem::absolute(ToPath(output)));

    ProgressLine line(label, source.Duration());
    const auto progress = [&](REFERENCE_TIME position) {
        line.Update(position);
        return !interrupted;
    };
    const Road road = options.builder ? Road::Builder : Road::Sink;
    Outcome outcome;
    try {
        outcome = Encode(source, options.subtitles, profile, output, road, progress);
    } catch (const Failure& failure) {
        if (failure.hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
            CheckOutputCanBeMade(options.output);
        // What is left of a cut input may be too little to finish a file with, which is what a
        // failure that says nothing more means here.
        if (source.Found() != Damage::EndedEarly)
            throw;
        const std::string cut = CutShortOrDamaged(options, source) + "; ";
        if (failure.hr != E_FAIL)
            throw Failure(cut + failure.reason, failure.hr);
        throw Failure(cut + "too little was left: " + failure.reason, VFW_E_FILE_TOO_SHORT);
    }
    if (!outcome.complete)
        throw Failure(outcome.interruption, E_ABORT);
    return outcome.besideVideo;
}

// The module makes a file for the statistics of each encoder whose object names none, and says
// nothing more than E_FAIL when it cannot.
LONGLONG RunFirstPass(FileSource& source, IZDProfile* profile, const Options& options)
{
    try {
        return RunPass("Analysing", source, profile, options);
    } catch (const Failure& failure) {
        if (failure.hr == E_FAIL)
            CheckStatisticsFolder();
        throw;
    }
}

void EncodeFile(const Options& options)
{
    const ComPtr<IZDProfile> profile = FindProfile(options.profile);
    if (const std::string passedOver = FitToMachine(profile); !passedOver.empty())
        Say(passedOver);
    for (const Setting& setting : options.settings) {
        if (const std::string warning = Apply(profile, setting); !warning.empty())
            Say(warning);
    }
    for (const std::string& warning : EntriesPastTheirCount(profile, options.settings))
        Say(warning);
    if (options.twoPass && !AllowsTwoPasses(profile))
        throw UsageError{"the profile does not allow two passes"};

    CheckCommand(options, profile);
    CheckWatermark(profile, FromUtf8(options.output));
    const auto source = MakeObject<FileSource>(options.input, AudioSubtypesOf(profile));
    SizePlan plan;
    if (options.targetSize != 0) {
        plan = FitToSize(profile, *source, options.targetSize);
        if (!plan.held.empty())
            Say(plan.held);
    }
    std::printf("Profile: %s\nVideo encoder: %s\n", NameOf(profile).c_str(),
                VideoEncoderOf(profile).c_str());
    std::fflush(stdout);
    for (const std::string& stream : source->AudioStreamsLeftOut())
        Say(stream + " left out, as the profile has no more");
    if (const int count = source->SubtitleStreamsLeftOut())
        Say("subtitle streams left out, as only those of --subtitles are encoded: " +
            std::to_string(count));
    for (const std::string& line : PluginsLeftOut(profile, *source))
        Say(line);

    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { interrupted = true; });
    const ScopeGuard tidy([&] { profile->RemoveTwoPassFiles(); });
    if (options.twoPass) {
        Check(profile->SetRateCtrl(kFirstPass), "cannot choose the first pass");
        const LONGLONG besideVideo = RunFirstPass(*source, profile, options);
        if (options.targetSize != 0) {
            plan = RefitToFirstPass(profile, *source, options.targetSize, besideVideo);
            if (!plan.held.empty())
                Say(plan.held);
        }
        Check(profile->SetRateCtrl(kSecondPass), "cannot choose the second pass");
    }
    RunPass("Encoding", *source, profile, options);

    const bool nothing = std::ranges::all_of(
        source->Streams(), [](const FilePin* pin) { return pin->Position() == 0; });
    // The muxer has finished a file without a stream. A file that states what its streams hold,
    // or that has parts that could not be read, is damaged where nothing of it could be read.
    if (nothing && (source->Found() != Damage::None || source->LacksWhatItStates()))
        throw Failure(CutShortOrDamaged(options, *source) + "; nothing of it could be read, " +
                          NotKept(FromUtf8(options.output)),
                      VFW_E_FILE_TOO_SHORT);
    if (nothing)
        throw Failure(options.input + " is empty: its streams hold nothing to encode, " +
                          NotKept(FromUtf8(options.output)),
                      E_FAIL);
    if (source->Found() == Damage::EndedEarly)
        throw Failure(CutShortOrDamaged(options, *source) + "; the output has what could be read",
                      VFW_E_FILE_TOO_SHORT);
    if (source->Found() == Damage::PartsSkipped)
        Say("parts of " + options.input + " could not be decoded");
    if (options.targetSize != 0)
        WarnOfSize(options, plan.bytes);
}

void Run(const Options& options)
{
    if (options.help) {
        std::fputs(kUsage, stdout);
        return;
    }
    const Apartment apartment;
    const Module zelto(L"ZeltoDigital", kZeltoClasses);
    if (options.list) {
        std::fputs(ListProfiles().c_str(), stdout);
        return;
    }
    const Module companion(L"ZeltoCompanion", kCompanionClasses);
    const Module handlers(L"ZeltoDigital", kSystemHandlers);
    EncodeFile(options);
}

ExitStatus Report(const std::string& reason, HRESULT hr)
{
    Say(Explain(reason, hr));
    return kFailed;
}

} // namespace
} // namespace zelto::host

int main(int count, char** values)
{
    using namespace zelto::host;
    bool parsed = false;
    try {
        const Options options = ParseOptions(zelto::ProgramArguments(count, values));
        parsed = true;
        Run(options);
        return kComplete;
    } catch (const UsageError& error) {
        Say(error.reason);
        // Only the words of the command are what the usage shows.
        if (!parsed)
            zelto::WriteStandardError(kUsage);
        return kBadUsage;
    } catch (const Failure& failure) {
        return Report(failure.reason, failure.hr);
    } catch (const zelto::HError& error) {
        return Report("failed", error.hr);
    } catch (const std::exception& error) {
        return Report(error.what(), E_FAIL);
    }
}
