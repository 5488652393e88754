// Drives either half of the kit as an encoder filter would, and keeps what it gives.
#pragma once

#include "tests/support/files.h"

#include <zelto/foreign/avc_kit.h>
#include <zelto/foreign/mpeg4_kit.h>

#include <optional>

namespace zelto::test {

constexpr int kKitWidth = 176;
constexpr int kKitHeight = 144;

struct KitUnit {
    Bytes data;
    int picture;
    bool key;
};

struct KitStream {
    // In a form that ffmpeg reads.
    Bytes file;
    std::vector<KitUnit> units;
};

struct KitJob {
    const Bytes& pictures; // I420, one after the other.
    Bytes* statistics = nullptr;
    int keyPicture = -1;
    int flushBefore = -1;
};

// Records for 25 pictures a second.
EAVC_Configuration AvcRecord();
EMXV_Params Mpeg4Record();

// Nothing if a call of the kit fails.
std::optional<KitStream> Encode(const EAVC_Configuration& record, const KitJob& job);
std::optional<KitStream> Encode(const EMXV_Params& record, const KitJob& job);

} // namespace zelto::test
