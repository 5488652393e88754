// What the doubles share: their script, and an H.264 encoder of the companion's kit.
#pragma once

#include "platform/module.h"
#include "tests/encoders/doubles/script.h"

#include <zelto/foreign/avc_kit.h>

#include <deque>
#include <vector>

namespace zelto::test {

extern Script* script;

class Coder {
public:
    using Bytes = std::vector<BYTE>;

    struct Format {
        int width, height;
        int rate, scale;
        int bFrames, gopSize;
    };

    struct Unit {
        Bytes data; // four bytes of length before each NAL unit
        std::int64_t time;
        bool key;
    };

    explicit Coder(const Format& format);
    ~Coder();

    // The SPS and the PPS, each after that many bytes of length.
    Bytes ParameterSets(std::size_t lengthSize) const;
    // The planes have no padding.
    void Add(const BYTE* y, const BYTE* cb, const BYTE* cr, std::int64_t time);
    void Flush();

    std::deque<Unit> units;

private:
    template <class Function>
    Function* Kit(const char* name) const;
    void Collect();

    const Library m_companion{ModuleFileName(L"ZeltoCompanion")};
    EAVC_Encoder* m_encoder = nullptr;
};

} // namespace zelto::test
