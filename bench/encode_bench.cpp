// Whole encodes: zelto-encode against the ffmpeg command, on one input with the same codec
// settings, and against x264 alone on the pictures that our encoder gets, decoded and scaled
// beforehand into memory, with the settings that our encoder gives x264. The figures are pictures
// a second, and for encode-memory megabytes of peak resident size. The two sides take turns, each
// going first in every other turn, and each figure is the median of its turns.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <x264.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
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
constexpr int kTurns = 7;
constexpr int kMemoryTurns = 3;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A camera's file: 1080p H.264 with grain, and AAC.
const std::string kMakeInput =
    "ffmpeg -v error -y -f lavfi -i testsrc2=1920x1080:30,noise=alls=6:allf=t -f lavfi -i "
    "anoisesrc=c=pink:r=48000:seed=1 -t 10 -ac 2 -c:v libx264 -preset veryfast -b:v 12M input.mp4";

// Both "Cinema" profiles make 1280x720. The ffmpeg options spell out what they ask of the codecs.
const std::string kOurs = "./zelto-encode --set aacenc.0:audio.bitrate=128000 --set "
                          "frame_rate.0:video.time.increment=1 --set "
                          "frame_rate.0:video.time.resolution=30 input.mp4 ours.mp4 --profile ";
const std::string kPeer = "ffmpeg -v fatal -y -i input.mp4 -s 1280x720 -c:a aac -b:a 128k ";

// What the AVC profile asks of x264 beyond its preset and rates.
constexpr char kX264Preset[] = "fast";
constexpr int kX264Kilobits = 2000;
constexpr int kX264PeakKilobits = 14000;
const std::string kX264Options =
    "ref=1:bframes=3:b-pyramid=none:8x8dct=0:weightp=1:deblock=-2,-2:keyint=300:min-keyint=1:"
    "ratetol=0.1";
// Our encoder also codes at a constant rate, which it gets in thousandths, and makes streams that
// a second pass could continue; the profile names no H.264 profile, so x264 chooses.
constexpr int kFrameRateScale = 1000;

const std::string kPeerAvc =
    kPeer + "-c:v libx264 -preset " + kX264Preset + " -b:v " + std::to_string(kX264Kilobits) +
    "k -maxrate " + std::to_string(kX264PeakKilobits) + "k -bufsize " +
    std::to_string(kX264PeakKilobits) + "k -x264-params " + kX264Options + " peer.mp4";
const std::string kOursAvc = kOurs + "60000005";

struct Cost {
    double seconds = 0;
    double megabytes = 0;
    double processorSeconds = 0; // of all threads, user and system
    double bytes = 0;            // of what it made, where the race compares them
};

double ProcessorSeconds(const rusage& usage)
{
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a command to its end, with its output thrown away.
Cost Run(const std::string& command)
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
    return {taken.count(), static_cast<double>(usage.ru_maxrss) / 1024, ProcessorSeconds(usage)};
}

// Runs a command that makes a file, and measures the file.
Cost Run(const std::string& command, const char* made)
{
    Cost cost = Run(command);
    cost.bytes = static_cast<double>(fs::file_size(made));
    return cost;
}

void RequireSameSizes(const Cost& ours, const Cost& peer)
{
    const double sizes = ours.bytes / peer.bytes;
    if (!(sizes >= 0.95 && sizes <= 1.05))
        throw std::runtime_error("the two sides made streams of different sizes, so the settings "
                                 "are not the same");
}

// The bytes of a file's video stream.
double VideoBytes(const char* path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        throw std::runtime_error(std::string("cannot open ") + path);
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner{
        format, [](AVFormatContext* done) { avformat_close_input(&done); }};
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        throw std::runtime_error(std::string(path) + " has no video");
    const std::shared_ptr<AVPacket> packet(av_packet_alloc(),
                                           [](AVPacket* done) { av_packet_free(&done); });
    double bytes = 0;
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == stream)
            bytes += packet->size;
        av_packet_unref(packet.get());
    }
    return bytes;
}

// The pictures that our AVC encoder gets from the input: decoded, and scaled as our resizer does.
class Pictures {
public:
    Pictures()
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, "input.mp4", nullptr, nullptr) < 0)
            throw std::runtime_error("cannot open input.mp4");
        const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner{
            format, [](AVFormatContext* done) { avformat_close_input(&done); }};
        if (avformat_find_stream_info(format, nullptr) < 0)
            throw std::runtime_error("cannot read input.mp4");
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec =
            stream < 0 ? nullptr
                       : avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        const std::shared_ptr<AVCodecContext> decoder(
            avcodec_alloc_context3(codec),
            [](AVCodecContext* done) { avcodec_free_context(&done); });
        if (!codec ||
            avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
            avcodec_open2(decoder.get(), codec, nullptr) < 0)
            throw std::runtime_error("cannot decode input.mp4");
        const std::shared_ptr<AVPacket> packet(av_packet_alloc(),
                                               [](AVPacket* done) { av_packet_free(&done); });
        const std::shared_ptr<AVFrame> frame(av_frame_alloc(),
                                             [](AVFrame* done) { av_frame_free(&done); });
        const auto take = [&] {
            while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
                Scale(*frame);
        };
        while (av_read_frame(format, packet.get()) >= 0) {
            if (packet->stream_index == stream)
                avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            take();
        }
        avcodec_send_packet(decoder.get(), nullptr);
        take();
        if (m_pictures.size() != kPictures)
            throw std::runtime_error("input.mp4 does not have the pictures it should");
    }

    // Codes them all with x264, set as our encoder sets it; gives the bytes coded, which in an MP4
    // file are the video's samples.
    double Encode() const
    {
        x264_param_t parameters;
        x264_param_default_preset(&parameters, kX264Preset, nullptr);
        std::istringstream options(kX264Options);
        for (std::string option; std::getline(options, option, ':');) {
            const std::size_t equals = option.find('=');
            if (x264_param_parse(&parameters, option.substr(0, equals).c_str(),
                                 option.substr(equals + 1).c_str()) != 0)
                throw std::runtime_error("x264 does not know " + option);
        }
        parameters.i_width = kWidth;
        parameters.i_height = kHeight;
        parameters.i_csp = X264_CSP_I420;
        parameters.i_fps_num = 30 * kFrameRateScale;
        parameters.i_fps_den = kFrameRateScale;
        parameters.b_vfr_input = 0;
        parameters.b_stitchable = 1;
        parameters.rc.i_rc_method = X264_RC_ABR;
        parameters.rc.i_bitrate = kX264Kilobits;
        parameters.rc.i_vbv_max_bitrate = parameters.rc.i_vbv_buffer_size = kX264PeakKilobits;
        parameters.b_repeat_headers = 0;
        parameters.b_annexb = 0;
        parameters.i_log_level = X264_LOG_ERROR;
        const std::unique_ptr<x264_t, void (*)(x264_t*)> x264{x264_encoder_open(&parameters),
                                                              x264_encoder_close};
        if (!x264)
            throw std::runtime_error("x264 refused its settings");
        x264_nal_t* units = nullptr;
        int count = 0;
        x264_picture_t coded;
        double bytes = 0;
        const auto encode = [&](x264_picture_t* picture) {
            const int size = x264_encoder_encode(x264.get(), &units, &count, picture, &coded);
            if (size < 0)
                throw std::runtime_error("x264 failed");
            bytes += size;
        };
        for (int number = 0; number < kPictures; ++number) {
            x264_picture_t picture;
            x264_picture_init(&picture);
            picture.i_pts = std::int64_t{number} * kFrameRateScale;
            picture.img = {.i_csp = X264_CSP_I420, .i_plane = 3};
            for (int plane = 0; plane < 3; ++plane) {
                picture.img.plane[plane] = const_cast<uint8_t*>(m_pictures[number].data[plane]);
                picture.img.i_stride[plane] = m_pictures[number].stride[plane];
            }
            encode(&picture);
        }
        while (x264_encoder_delayed_frames(x264.get()) > 0)
            encode(nullptr);
        return bytes;
    }

private:
    struct Picture {
        std::vector<uint8_t> bytes;
        uint8_t* data[4];
        int stride[4];
    };

    void Scale(const AVFrame& frame)
    {
        m_scaler.reset(sws_getCachedContext(
            m_scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format), kWidth,
            kHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        Picture& picture = m_pictures.emplace_back();
        picture.bytes.resize(static_cast<std::size_t>(
            av_image_get_buffer_size(AV_PIX_FMT_YUV420P, kWidth, kHeight, 1)));
        av_image_fill_arrays(picture.data, picture.stride, picture.bytes.data(), AV_PIX_FMT_YUV420P,
                             kWidth, kHeight, 1);
        if (!m_scaler || sws_scale(m_scaler.get(), frame.data, frame.linesize, 0, frame.height,
                                   picture.data, picture.stride) != kHeight)
            throw std::runtime_error("cannot scale the input");
    }

    std::unique_ptr<SwsContext, void (*)(SwsContext*)> m_scaler{nullptr, sws_freeContext};
    std::vector<Picture> m_pictures;
};

double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Race {
    const char* name;
    std::function<Cost()> ours, peer;
    int turns = kTurns;
    bool memory = false;
    bool sameSizes = false; // whether the two sides must make as many bytes
};

void Measure(const Race& race)
{
    std::vector<double> ours, peer, ratios, oursProcessor, peerProcessor;
    for (int turn = 0; turn < race.turns; ++turn) {
        // Whoever goes second may find the caches and the processors' clocks as the first left
        // them.
        Cost our, their;
        if (turn % 2 == 0) {
            our = race.ours();
            their = race.peer();
        } else {
            their = race.peer();
            our = race.ours();
        }
        if (race.sameSizes)
            RequireSameSizes(our, their);
        oursProcessor.push_back(our.processorSeconds);
        peerProcessor.push_back(their.processorSeconds);
        ours.push_back(race.memory ? our.megabytes : kPictures / our.seconds);
        peer.push_back(race.memory ? their.megabytes : kPictures / their.seconds);
        ratios.push_back(race.memory ? their.megabytes / our.megabytes
                                     : their.seconds / our.seconds);
    }
    const double oursMedian = Median(ours), peerMedian = Median(peer);
    // Less memory is better, and more pictures a second.
    const double ratio = race.memory ? peerMedian / oursMedian : oursMedian / peerMedian;
    std::printf("%s %.1f %.1f %.2f  median of %d turns; best turn %.2f, best of each %.1f %.1f; "
                "processor seconds %.1f %.1f\n",
                race.name, oursMedian, peerMedian, ratio, race.turns, std::ranges::max(ratios),
                race.memory ? std::ranges::min(ours) : std::ranges::max(ours),
                race.memory ? std::ranges::min(peer) : std::ranges::max(peer),
                Median(oursProcessor), Median(peerProcessor));
    std::fflush(stdout);
}

// The bench's own threads are idle meanwhile, so the process's processor time is x264's.
Cost EncodeAlone(const Pictures& pictures)
{
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const double bytes = pictures.Encode();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    getrusage(RUSAGE_SELF, &after);
    return {.seconds = taken.count(),
            .processorSeconds = ProcessorSeconds(after) - ProcessorSeconds(before),
            .bytes = bytes};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view prefix = argc > 1 ? argv[1] : "";
    try {
        fs::current_path(fs::read_symlink("/proc/self/exe").parent_path());
        if (!fs::exists("input.mp4"))
            Run(kMakeInput);
        const auto command = [](const std::string& text) { return [=] { return Run(text); }; };
        // Each side's whole file.
        const auto making = [](const std::string& text, const char* made) {
            return [=] { return Run(text, made); };
        };
        std::unique_ptr<Pictures> pictures;
        // The limit comes last: a child started after the pictures have filled this process
        // would count them in its peak resident size.
        const Race races[] = {
            {"encode-avc", making(kOursAvc, "ours.mp4"), making(kPeerAvc, "peer.mp4"), kTurns,
             false, true},
            {"encode-mpeg4", making(kOurs + "50000005", "ours.mp4"),
             making(kPeer + "-c:v mpeg4 -threads 1 -b:v 9800k -bt 19600k -qmin 1 -lmin 118 "
                            "-mblmin 118 -g 300 -bf 1 -flags +mv4 -mbd bits -subcmp satd "
                            "peer.mp4",
                    "peer.mp4"),
             kTurns, false, true},
            {"encode-memory", command(kOursAvc), command(kPeerAvc), kMemoryTurns, true},
            {"encode-avc-limit",
             [] {
                 Cost cost = Run(kOursAvc);
                 cost.bytes = VideoBytes("ours.mp4");
                 return cost;
             },
             [&] {
                 if (!pictures)
                     pictures = std::make_unique<Pictures>();
                 return EncodeAlone(*pictures);
             },
             kTurns, false, true}};
        for (const Race& race : races) {
            if (std::string_view(race.name).starts_with(prefix))
                Measure(race);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
