// Planes of samples for the pixel libraries' tests and benchmarks, the same on every target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace zelto::test {

inline std::vector<uint8_t> NoisePlane(size_t size, uint32_t seed)
{
    std::minstd_rand random(seed + 1);
    std::vector<uint8_t> bytes(size);
    std::ranges::generate(bytes, [&] { return static_cast<uint8_t>(random() >> 12); });
    return bytes;
}

// Like a camera's picture: soft shapes, detail at every scale, sharp edges and sensor noise. The
// samples keep within `swing` of mid-grey; `finest` is the size of the smallest detail.
inline std::vector<uint8_t> CameraPlane(int width, int height, int swing, int finest, uint32_t seed)
{
    constexpr int kGrid = 251;
    const std::vector<uint8_t> grid = NoisePlane(kGrid * kGrid, seed);
    const auto layer = [&](int x, int y, int cell) {
        const auto at = [&](int dx, int dy) {
            return grid[(y / cell + dy + cell) % kGrid * kGrid + (x / cell + dx) % kGrid] - 128;
        };
        const auto along = [&](int dy) {
            return at(0, dy) * (cell - x % cell) + at(1, dy) * (x % cell);
        };
        return (along(0) * (cell - y % cell) + along(1) * (y % cell)) / (cell * cell);
    };
    std::vector<uint8_t> plane(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int shape = layer(x, y, 61 * finest);
            const int texture = layer(x, y, 7 * finest) / 3 + layer(x, y, 3 * finest) / 4;
            const int value = shape / 2 + (shape > 0 ? texture + 20 : texture / 4 - 20) +
                              layer(x, y, finest) / 24;
            plane[size_t(y) * width + x] = 128 + std::clamp(value, -128, 127) * swing / 128;
        }
    }
    return plane;
}

// FNV-1a, to pin output that must not differ between targets or releases.
class Digest {
public:
    void Add(std::span<const uint8_t> bytes)
    {
        for (const uint8_t byte : bytes)
            m_value = (m_value ^ byte) * 16777619u;
    }

    uint32_t Value() const { return m_value; }

private:
    uint32_t m_value = 2166136261u;
};

} // namespace zelto::test
