// Wraps the scan of a whole picture, or of one field, as the settings' mode asks.
#pragma once

#include "mjpeg/mjpeg.h"
#include "mjpeg/scan.h"

namespace zelto::mjpeg {

// The values are those of the AVI1 segment.
enum class Polarity : uint8_t { Whole = 0, FirstField = 1, SecondField = 2 };

struct Field {
    Scan scan;
    Polarity polarity;
    int densityX;
    int densityY;
};

void WriteField(const Field& field, const MJPG_Settings& settings, Output& output);

} // namespace zelto::mjpeg
