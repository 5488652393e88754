// ZeMJPGCodec encodes pictures as baseline JPEG (ITU-T T.81) in the wrappings of Motion-JPEG
// streams. A handle belongs to one thread at a time; handles are independent of each other.
#pragma once

#include <zelto/mjpeg_settings.h>

#include <cstdint>

namespace zelto::mjpeg {

enum MJPG_Format : int32_t {
    MJPG_FORMAT_RGB32 = 1, // B, G, R, X
    MJPG_FORMAT_RGB24 = 2,
    MJPG_FORMAT_YUYV = 3, // a row of odd width holds its last pair whole
    MJPG_FORMAT_PLANAR420 = 6,
};

enum MJPG_Result : int32_t {
    MJPG_OK = 0,
    MJPG_ERR_PARAM = -1,
    MJPG_ERR_OUTPUT_ALLOC = -2,
    MJPG_ERR_BUFFER_FULL = -3,
    MJPG_ERR_TEMP_ALLOC = -4,
    MJPG_ERR_FORMAT = -5,
};

struct MJPG_Frame {
    const uint8_t* planeY; // or the whole of a packed or RGB picture
    const uint8_t* planeU;
    const uint8_t* planeV;
    int32_t strideY;
    int32_t strideU;
    int32_t strideV;
    int32_t format;      // MJPG_Format
    int32_t interlaced;  // each field becomes a JPEG image of its own
    int32_t field1First; // not read: the field with the top row always comes first
    int32_t width;
    int32_t height;
    int32_t densityX; // for the JFIF segment; 0 or less means 72
    int32_t densityY;
};

static_assert(sizeof(void*) != 4 || sizeof(MJPG_Frame) == 52);

struct MJPG_Handle;

void MJPG_getDefaults(MJPG_Settings* settings);
// Null when memory runs out. Call MJPG_setParams before the first frame.
MJPG_Handle* MJPG_create();
int32_t MJPG_setParams(MJPG_Handle* handle, const MJPG_Settings* settings);
int32_t MJPG_destroy(MJPG_Handle* handle);

// `*size` is the capacity of `*output` on entry and the frame's length on success. With a null
// `*output` the frame goes into 5 MB of the handle's own, valid until the next call. A frame that
// does not fit, by however little, gives MJPG_ERR_BUFFER_FULL and a length of 0.
int32_t MJPG_encodeFrame(MJPG_Handle* handle, uint8_t** output, int32_t* size,
                         const MJPG_Frame* frame);

} // namespace zelto::mjpeg
