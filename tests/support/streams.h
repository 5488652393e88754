// What a test source can play: moving pictures, a tone, or given packets.
#pragma once

#include "tests/support/packet.h"

#include <functional>
#include <limits>

namespace zelto::test {

// The count of a stream that only Stop ends.
constexpr int kEndless = std::numeric_limits<int>::max();

struct Stream {
    // All of them, as they come in the first type.
    std::vector<Packet> AllPackets() const;

    std::vector<CMediaType> types; // in the order proposed
    int count = 0;
    REFERENCE_TIME duration = 0;
    // Runs on the stream's thread. An HError that it throws fails the stream.
    std::function<Packet(int index, const CMediaType& connected)> packet;
    ALLOCATOR_PROPERTIES buffers{.cBuffers = 4, .cbBuffer = 1};
    bool readOnly = false;
    // Off in a test that wants to see whether a filter downstream reports its own failure.
    bool abortsOnFailure = true;
};

struct PictureOptions {
    int count = 10;
    int width = 64;
    int height = 48;
    REFERENCE_TIME frameTime = kUnitsPerSecond / 25;
    // Of YV12, I420, IYUV, YUY2, YVYU, UYVY, RGB24 and RGB32.
    std::vector<GUID> subtypes{MEDIASUBTYPE_YV12};
    // With an aspect ratio the format is a VIDEOINFOHEADER2, without one a VIDEOINFOHEADER.
    DWORD aspectX = 0;
    DWORD aspectY = 0;
    DWORD interlaceFlags = 0;
};

// 16-bit PCM. The first channel sounds the frequency, the second twice that, and so on.
struct ToneOptions {
    int count = 10;
    int framesPerPacket = 1920;
    int rate = 48'000;
    int channels = 2;
    double frequency = 440;
};

// Smooth waves that drift, different in each component.
Stream Pictures(const PictureOptions& options = {});
Stream Tone(const ToneOptions& options = {});
Stream Packets(const CMediaType& type, std::vector<Packet> packets);

} // namespace zelto::test
