// Uncompressed pictures: their media types, where their planes lie, and scaling between them.
#pragma once

#include "baseclasses/media_type.h"
#include "companion/ffmpeg.h"

#include <optional>

struct SwsContext;

namespace zelto::companion {

struct Area {
    int x, y, width, height;
    bool operator==(const Area&) const = default;
};

struct Planes {
    std::uint8_t* data[4];
    int strides[4];
};

// A subtype, in the terms of libswscale.
struct PixelKind {
    GUID subtype;
    AVPixelFormat format;
    int bits;
    bool crFirst = false;

    bool IsPlanar() const { return bits == 12; }
    bool IsRgb() const { return subtype != FourccSubtype(subtype.Data1); }
};

// YV12 comes first.
std::span<const PixelKind> PixelKinds();

struct PictureLayout {
    const PixelKind* kind;
    int pitch; // In pixels.
    int rows;
    bool bottomUp;
    Area visible;

    // Without padding, and with RGB's usual order of rows.
    static PictureLayout Tight(const PixelKind& kind, int width, int height);

    int Stride() const;
    std::size_t Bytes() const;
    Planes At(std::uint8_t* buffer, const Area& area) const;
    bool operator==(const PictureLayout&) const = default;
};

struct VideoFormat {
    PictureLayout layout;
    AVRational aspect; // Of the visible area.
    REFERENCE_TIME frameTime;
    DWORD interlace;

    // An input's picture lies in its source rectangle, an output's in its target rectangle.
    static std::optional<VideoFormat> Of(const AM_MEDIA_TYPE& type, PIN_DIRECTION side);
    CMediaType Type(REFGUID formatType) const;
};

class Scaler {
public:
    struct Options {
        int method = 0;      // Bicubic, bilinear or Lanczos.
        bool fields = false; // Keep the two fields apart.
    };

    // Draws the visible picture into an area of the target and blacks out the rest. A picture that
    // is scaled is shared out in bands among threads of libswscale's own, which wait in between.
    void Draw(const PictureLayout& from, std::span<BYTE> source, const PictureLayout& to,
              std::span<BYTE> target, const Area& area, Options options);
    // Sets up for such pictures ahead of the first, as that takes as long as scaling a few. A
    // failure shows when the first of them is drawn.
    void Prepare(const PictureLayout& from, const PictureLayout& to, const Area& area,
                 Options options) noexcept;
    // Ends those threads; the next Draw starts them again.
    void Release();

private:
    struct Free {
        void operator()(SwsContext* context) const;
    };
    // What the context scales: each field apart, when there are two.
    struct Shape {
        int fields;
        int fromWidth, fromHeight;
        AVPixelFormat fromFormat;
        int toWidth, toHeight;
        AVPixelFormat toFormat;
        int method;
        bool operator==(const Shape&) const = default;
    };

    // Nothing for pictures that are only copied.
    static std::optional<Shape> ShapeOf(const PictureLayout& from, const PictureLayout& to,
                                        const Area& area, Options options);
    SwsContext* ContextFor(const Shape& shape);

    std::unique_ptr<SwsContext, Free> m_context;
    Shape m_shape{};
    std::vector<BYTE> m_paddedSource;
    Frame m_scratch;
};

void CopyPlanes(const Planes& from, const Planes& to, AVPixelFormat format, int width, int height);
Planes PlanesOf(const AVFrame& frame);
Frame NewPicture(AVPixelFormat format, int width, int height);

} // namespace zelto::companion
