// The quantisation tables of a quality, as the file states them and as the kernel applies them.
#pragma once

#include <array>
#include <cstdint>

#include "mjpeg/block.h"

namespace zelto::mjpeg {

enum class TableForm {
    Plain,
    Expanding, // also stretches studio-range samples to the full range
};

struct Quantizer {
    std::array<uint8_t, kBlockSize> steps;                   // in zigzag order
    alignas(16) std::array<int16_t, kBlockSize> reciprocals; // 8192 / step, row by row
    int16_t dcCorrection;                                    // added to the DC coefficient first
};

struct QuantTables {
    Quantizer luma;
    Quantizer chroma;
    TableForm form;
};

QuantTables MJPG_buildQuantTables(int quality, TableForm form);

} // namespace zelto::mjpeg
