// Converts YV12 pictures that lie in one block of memory, as in a media sample. Any thread may
// call.
#pragma once

#include <cstdint>

namespace zelto::colorconv {

struct PictureDesc {
    int32_t format; // not read: the function's name says it
    int32_t width;
    int32_t height;
    int32_t stride; // bytes from one row of the first plane to the next
    int32_t reserved;
    int32_t interlaced;
    uint8_t* data;
};

static_assert(sizeof(void*) != 4 || sizeof(PictureDesc) == 28);

// Of the destination only the stride and the data are read. NV12's chroma starts the source's
// height in rows below its luma.
bool ConvertYV12ToRGB32(const PictureDesc* destination, const PictureDesc* source);
bool ConvertYV12ToRGB565(const PictureDesc* destination, const PictureDesc* source);
bool ConvertYV12ToNV12(const PictureDesc* destination, const PictureDesc* source);

} // namespace zelto::colorconv
