// Whole encodes: zelto-encode against the ffmpeg command, on one input with the same codec
// settings. The figures are pictures a second, and for encode-memory megabytes of peak resident
// size.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 300;
constexpr int kTurns = 5;

// A camera's file: 1080p H.264 with grain, and AAC.
const std::string kMakeInput =
    "ffmpeg -v error -y -f lavfi -i testsrc2=1920x1080:30,noise=alls=6:allf=t -f lavfi -i "
    "anoisesrc=c=pink:r=48000:seed=1 -t 10 -ac 2 -c:v libx264 -preset veryfast -b:v 12M input.mp4";

// Both "Cinema" profiles make 1280x720. The ffmpeg options spell out what they ask of the codecs.
const std::string kOurs = "./zelto-encode --set aacenc.0:audio.bitrate=128000 --set "
                          "frame_rate.0:video.time.increment=1 --set "
                          "frame_rate.0:video.time.resolution=30 input.mp4 ours.mp4 --profile ";
const std::string kPeer = "ffmpeg -v fatal -y -i input.mp4 -s 1280x720 -c:a aac -b:a 128k ";

struct Race {
    const char* name;
    std::string ours, peer;
    bool memory = false;
};

const std::string kPeerAvc =
    kPeer +
    "-c:v libx264 -preset fast -b:v 2M -maxrate 14M -bufsize 14M -x264-params "
    "ref=1:bframes=3:b-pyramid=none:8x8dct=0:weightp=1:deblock=-2,-2:keyint=300:min-keyint=1 "
    "peer.mp4";
const Race kRaces[] = {
    {"encode-avc", kOurs + "60000005", kPeerAvc},
    {"encode-mpeg4", kOurs + "50000005",
     kPeer +
         "-c:v mpeg4 -threads 1 -b:v 9800k -bt 19600k -qmin 1 -lmin 118 -mblmin 118 -g 300 -bf 1 "
         "-flags +mv4 -mbd bits -subcmp satd peer.mp4"},
    {"encode-memory", kOurs + "60000005", kPeerAvc, true}};

struct Cost {
    double seconds = std::numeric_limits<double>::infinity();
    double megabytes = seconds;
};

// Keeps the least of each, since a busy machine only ever adds.
void Run(const std::string& command, Cost& least)
{
    std::istringstream text(command);
    std::vector<std::string> words{std::istream_iterator<std::string>(text), {}};
    std::vector<char*> arguments(words.size() + 1);
    std::ranges::transform(words, arguments.begin(), [](std::string& word) { return word.data(); });

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = posix_spawnp(&child, arguments[0], &quiet, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    rusage usage{};
    if (status != 0 || wait4(child, &status, 0, &usage) != child || status != 0)
        throw std::runtime_error("failed: " + command);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    least.seconds = std::min(least.seconds, taken.count());
    least.megabytes = std::min(least.megabytes, static_cast<double>(usage.ru_maxrss) / 1024);
}

void Measure(const Race& race)
{
    Cost ours, peer;
    if (Cost ignored; !fs::exists("input.mp4"))
        Run(kMakeInput, ignored);
    for (int turn = 0; turn < (race.memory ? 1 : kTurns); ++turn) {
        Run(race.ours, ours);
        Run(race.peer, peer);
    }
    const double sizes = double(fs::file_size("ours.mp4")) / double(fs::file_size("peer.mp4"));
    if (sizes < 0.95 || sizes > 1.05)
        throw std::runtime_error("the two files differ in size, so the settings are not the same");
    if (race.memory)
        std::printf("%s %.1f %.1f %.2f\n", race.name, ours.megabytes, peer.megabytes,
                    peer.megabytes / ours.megabytes);
    else
        std::printf("%s %.1f %.1f %.2f\n", race.name, kPictures / ours.seconds,
                    kPictures / peer.seconds, peer.seconds / ours.seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        fs::current_path(fs::read_symlink("/proc/self/exe").parent_path());
        for (const Race& race : kRaces) {
            if (std::string_view(race.name).starts_with(argc > 1 ? argv[1] : ""))
                Measure(race);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
