// The vector type in ordinary C++, which defines what Sse2 and Avx2 must do.
//
// A vector has kLanes lanes of 16 bytes, and no operation crosses from one lane to another. A
// kernel is therefore written once, for one lane, and a wider vector does the next piece of work
// beside it. A load's or store's `gap` is the distance in bytes from one lane's memory to the
// next lane's; without one they adjoin. Nothing needs alignment. The number in an operation's
// name is the width of the elements that it reads.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace zelto::simd {

class Plain {
    template <class T>
    using Elements = std::array<T, 16 / sizeof(T)>;

    template <class T>
    Elements<T> As() const
    {
        return std::bit_cast<Elements<T>>(m_bytes);
    }

    template <class T>
    static Plain Generate(auto element)
    {
        Elements<T> elements;
        for (size_t i = 0; i < elements.size(); ++i)
            elements[i] = static_cast<T>(element(i));
        return Load(elements.data());
    }

    template <class T>
    static Plain Map(auto operation, auto... vectors)
    {
        const auto apply = [&](const auto&... inputs) {
            return Generate<T>([&](size_t i) { return operation(inputs[i]...); });
        };
        return apply(vectors.template As<T>()...);
    }

    template <class T>
    static T Saturate(int value)
    {
        using Limits = std::numeric_limits<T>;
        return static_cast<T>(std::clamp<int>(value, Limits::min(), Limits::max()));
    }

    template <class From, class To>
    static Plain Pack(Plain a, Plain b)
    {
        const auto inputs = std::bit_cast<std::array<From, 32 / sizeof(From)>>(std::array{a, b});
        return Generate<To>([&](size_t i) { return Saturate<To>(inputs[i]); });
    }

    template <class T>
    static Plain Zip(Plain a, Plain b, size_t first)
    {
        const std::array inputs{a.As<T>(), b.As<T>()};
        return Generate<T>([&](size_t i) { return inputs[i % 2][first + i / 2]; });
    }

    Elements<uint8_t> m_bytes;

public:
    static constexpr int kLanes = 1;

    static Plain Load(const void* from, ptrdiff_t /*gap*/ = 0)
    {
        Plain vector;
        std::memcpy(vector.m_bytes.data(), from, sizeof vector);
        return vector;
    }

    // Eight bytes for each lane, as words.
    static Plain LoadWidened(const uint8_t* from, ptrdiff_t /*gap*/ = 0)
    {
        return Generate<uint16_t>([&](size_t i) { return from[i]; });
    }

    // The same 16 bytes for each lane.
    static Plain Repeat(const void* from) { return Load(from); }

    static Plain Splat16(int value)
    {
        return Generate<int16_t>([&](size_t) { return value; });
    }

    static Plain Splat32(int value)
    {
        return Generate<int32_t>([&](size_t) { return value; });
    }

    void Store(void* to, ptrdiff_t /*gap*/ = 0) const { std::memcpy(to, m_bytes.data(), 16); }
    // The first eight bytes of each lane.
    void StoreLow(void* to) const { std::memcpy(to, m_bytes.data(), 8); }

    // Bit i is set when byte i is zero.
    uint32_t ZeroBytes() const
    {
        uint32_t mask = 0;
        for (size_t i = 0; i < m_bytes.size(); ++i)
            mask |= uint32_t{m_bytes[i] == 0} << i;
        return mask;
    }

    friend Plain operator&(Plain a, Plain b) { return Map<uint64_t>(std::bit_and(), a, b); }
    friend Plain operator|(Plain a, Plain b) { return Map<uint64_t>(std::bit_or(), a, b); }
    friend Plain Add16(Plain a, Plain b) { return Map<int16_t>(std::plus(), a, b); }
    friend Plain Sub16(Plain a, Plain b) { return Map<int16_t>(std::minus(), a, b); }
    friend Plain Add32(Plain a, Plain b) { return Map<uint32_t>(std::plus(), a, b); }
    friend Plain Min16(Plain a, Plain b) { return Map<int16_t>(std::ranges::min, a, b); }
    friend Plain Max16(Plain a, Plain b) { return Map<int16_t>(std::ranges::max, a, b); }

    friend Plain AddSat16(Plain a, Plain b)
    {
        return Map<int16_t>([](int x, int y) { return Saturate<int16_t>(x + y); }, a, b);
    }

    friend Plain SubSat16(Plain a, Plain b)
    {
        return Map<int16_t>([](int x, int y) { return Saturate<int16_t>(x - y); }, a, b);
    }

    friend Plain Average8(Plain a, Plain b)
    {
        return Map<uint8_t>([](int x, int y) { return (x + y + 1) >> 1; }, a, b);
    }

    friend Plain MulHigh16(Plain a, Plain b)
    {
        return Map<int16_t>([](int x, int y) { return (x * y) >> 16; }, a, b);
    }

    // The sums of neighbouring products, 32 bits each.
    friend Plain MulAdd16(Plain a, Plain b)
    {
        const auto x = a.As<int16_t>();
        const auto y = b.As<int16_t>();
        return Generate<int32_t>(
            [&](size_t i) { return int64_t{x[2 * i]} * y[2 * i] + x[2 * i + 1] * y[2 * i + 1]; });
    }

    friend Plain ShiftLeft16(Plain a, int bits)
    {
        return Map<uint16_t>([&](int x) { return x << bits; }, a);
    }

    friend Plain ShiftRight16(Plain a, int bits)
    {
        return Map<uint16_t>([&](int x) { return x >> bits; }, a);
    }

    friend Plain ShiftSigned16(Plain a, int bits)
    {
        return Map<int16_t>([&](int x) { return x >> bits; }, a);
    }

    friend Plain ShiftSigned32(Plain a, int bits)
    {
        return Map<int32_t>([&](int x) { return x >> bits; }, a);
    }

    // The elements of a, then those of b, saturated to half their width.
    friend Plain PackUnsigned16(Plain a, Plain b) { return Pack<int16_t, uint8_t>(a, b); }
    friend Plain Pack16(Plain a, Plain b) { return Pack<int16_t, int8_t>(a, b); }
    friend Plain Pack32(Plain a, Plain b) { return Pack<int32_t, int16_t>(a, b); }

    // The elements of one half of a and of b, by turns.
    friend Plain ZipLow8(Plain a, Plain b) { return Zip<uint8_t>(a, b, 0); }
    friend Plain ZipHigh8(Plain a, Plain b) { return Zip<uint8_t>(a, b, 8); }
    friend Plain ZipLow16(Plain a, Plain b) { return Zip<uint16_t>(a, b, 0); }
    friend Plain ZipHigh16(Plain a, Plain b) { return Zip<uint16_t>(a, b, 4); }
    friend Plain ZipLow32(Plain a, Plain b) { return Zip<uint32_t>(a, b, 0); }

    friend Plain SwapHalves(Plain a)
    {
        return Generate<uint64_t>([&](size_t i) { return a.As<uint64_t>()[1 - i]; });
    }

    friend Plain ReverseHigh16(Plain a)
    {
        return Generate<uint16_t>([&](size_t i) { return a.As<uint16_t>()[i < 4 ? i : 11 - i]; });
    }
};

} // namespace zelto::simd
