// The entropy-coded data of one field: the loop over its MCUs.
#pragma once

#include <optional>

#include "mjpeg/kernels.h"
#include "mjpeg/output.h"

namespace zelto::mjpeg {

enum class Layout { Planar420, Packed422 };

struct Picture {
    Layout layout;
    Planes planes;
    int width;
    int height;
};

// How a picture is cut into MCUs.
struct McuReader {
    McuShape shape;
    Loader load;
    EdgeLoader loadEdge;
};

// None when pictures of that layout cannot be coded with that MJPG_Sampling.
std::optional<McuReader> ChooseMcuReader(const MJPG_Kernels& kernels, Layout layout,
                                         int32_t sampling);

struct Scan {
    const MJPG_Kernels& kernels;
    const QuantTables& tables;
    McuReader reader;
    Picture picture;
};

// Gives up soon after the output has overflowed.
void MJPG_encodeScan(const Scan& scan, Stuffing stuffing, Output& output);

} // namespace zelto::mjpeg
