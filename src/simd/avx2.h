// The vector of two lanes, for files that are compiled for AVX2. plain.h says what each operation
// does.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "simd/sse2.h"

namespace zelto::simd {

// Holds two 128-bit lanes. Packs, zips and shuffles work within each lane, so an algorithm written
// for one lane runs twice side by side, and the loads and stores with a gap put each lane where it
// belongs.
struct Avx2 {
    static constexpr int kLanes = 2;
    __m256i v;

    static Avx2 Load(const void* from)
    {
        return {_mm256_loadu_si256(static_cast<const __m256i_u*>(from))};
    }

    // The low lane comes from `from`, the high one from `gap` bytes further on. With a gap of 32,
    // as Packed422 uses, loads at 0 and 16 hold bytes 0-15 with 32-47 and 16-31 with 48-63, so
    // packing them within lanes keeps the pixels in order.
    static Avx2 Load(const void* from, ptrdiff_t gap)
    {
        const Sse2 high = Sse2::Load(static_cast<const uint8_t*>(from) + gap);
        return {_mm256_set_m128i(high.v, Sse2::Load(from).v)};
    }

    static Avx2 LoadWidened(const uint8_t* from)
    {
        return {_mm256_cvtepu8_epi16(Sse2::Load(from).v)};
    }

    // Reads only eight bytes at each place. They are joined first because the widening crosses
    // lanes: bytes 0-7 fill the low lane, 8-15 the high one.
    static Avx2 LoadWidened(const uint8_t* from, ptrdiff_t gap)
    {
        const __m128i bytes = _mm_unpacklo_epi64(_mm_loadu_si64(from), _mm_loadu_si64(from + gap));
        return {_mm256_cvtepu8_epi16(bytes)};
    }

    static Avx2 Repeat(const void* from)
    {
        return {_mm256_broadcastsi128_si256(Sse2::Load(from).v)};
    }
    static Avx2 Splat16(int value) { return {_mm256_set1_epi16(static_cast<int16_t>(value))}; }
    static Avx2 Splat32(int value) { return {_mm256_set1_epi32(value)}; }

    void Store(void* to) const { _mm256_storeu_si256(static_cast<__m256i_u*>(to), v); }

    void Store(void* to, ptrdiff_t gap) const
    {
        Sse2{_mm256_castsi256_si128(v)}.Store(to);
        Sse2{_mm256_extracti128_si256(v, 1)}.Store(static_cast<uint8_t*>(to) + gap);
    }

    void StoreLow(void* to) const { Sse2{LowHalves()}.Store(to); }

    // Two stores of 16 bytes, since a single streamed store of 32 would need an address aligned to
    // 32.
    void Store(Streamed to) const { Store(to, 16); }

    void Store(Streamed to, ptrdiff_t gap) const
    {
        Sse2{_mm256_castsi256_si128(v)}.Store(to);
        Sse2{_mm256_extracti128_si256(v, 1)}.Store(to + gap);
    }

    void StoreLow(Streamed to) const { Sse2{LowHalves()}.Store(to); }

    static void FinishStreaming() { Sse2::FinishStreaming(); }

    // Bit 0 stands for the first byte; a vector of zeros gives 0xFFFFFFFF.
    uint32_t ZeroBytes() const
    {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
    }

    // The first eight bytes of each lane, side by side.
    __m128i LowHalves() const
    {
        // Takes the quadwords in the order 0, 2, 1, 3, which puts the high lane's first half next
        // to the low lane's; the cast then drops the rest.
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)));
    }

    friend Avx2 operator&(Avx2 a, Avx2 b) { return {_mm256_and_si256(a.v, b.v)}; }
    friend Avx2 operator|(Avx2 a, Avx2 b) { return {_mm256_or_si256(a.v, b.v)}; }
    friend Avx2 Add16(Avx2 a, Avx2 b) { return {_mm256_add_epi16(a.v, b.v)}; }
    friend Avx2 Sub16(Avx2 a, Avx2 b) { return {_mm256_sub_epi16(a.v, b.v)}; }
    friend Avx2 Add32(Avx2 a, Avx2 b) { return {_mm256_add_epi32(a.v, b.v)}; }
    friend Avx2 Min16(Avx2 a, Avx2 b) { return {_mm256_min_epi16(a.v, b.v)}; }
    friend Avx2 Max16(Avx2 a, Avx2 b) { return {_mm256_max_epi16(a.v, b.v)}; }
    friend Avx2 AddSat16(Avx2 a, Avx2 b) { return {_mm256_adds_epi16(a.v, b.v)}; }
    friend Avx2 SubSat16(Avx2 a, Avx2 b) { return {_mm256_subs_epi16(a.v, b.v)}; }
    friend Avx2 Average8(Avx2 a, Avx2 b) { return {_mm256_avg_epu8(a.v, b.v)}; }
    friend Avx2 MulHigh16(Avx2 a, Avx2 b) { return {_mm256_mulhi_epi16(a.v, b.v)}; }
    // Multiplies signed words and adds neighbouring products into 32 bits: 2, 3 times 4, 5 gives 8
    // + 15 = 23.
    friend Avx2 MulAdd16(Avx2 a, Avx2 b) { return {_mm256_madd_epi16(a.v, b.v)}; }
    friend Avx2 ShiftLeft16(Avx2 a, int bits) { return {_mm256_slli_epi16(a.v, bits)}; }
    // Shifts in zeros, so 0xFF00 by 8 gives 0x00FF, where ShiftSigned16 gives 0xFFFF.
    friend Avx2 ShiftRight16(Avx2 a, int bits) { return {_mm256_srli_epi16(a.v, bits)}; }
    friend Avx2 ShiftSigned16(Avx2 a, int bits) { return {_mm256_srai_epi16(a.v, bits)}; }
    friend Avx2 ShiftSigned32(Avx2 a, int bits) { return {_mm256_srai_epi32(a.v, bits)}; }
    // Clamps signed words to 0..255, so -5 becomes 0 and 300 becomes 255. Each lane holds eight
    // bytes of a, then eight of b.
    friend Avx2 PackUnsigned16(Avx2 a, Avx2 b) { return {_mm256_packus_epi16(a.v, b.v)}; }
    friend Avx2 Pack16(Avx2 a, Avx2 b) { return {_mm256_packs_epi16(a.v, b.v)}; }
    friend Avx2 Pack32(Avx2 a, Avx2 b) { return {_mm256_packs_epi32(a.v, b.v)}; }
    friend Avx2 ZipLow8(Avx2 a, Avx2 b) { return {_mm256_unpacklo_epi8(a.v, b.v)}; }
    friend Avx2 ZipHigh8(Avx2 a, Avx2 b) { return {_mm256_unpackhi_epi8(a.v, b.v)}; }
    friend Avx2 ZipLow16(Avx2 a, Avx2 b) { return {_mm256_unpacklo_epi16(a.v, b.v)}; }
    friend Avx2 ZipHigh16(Avx2 a, Avx2 b) { return {_mm256_unpackhi_epi16(a.v, b.v)}; }
    friend Avx2 ZipLow32(Avx2 a, Avx2 b) { return {_mm256_unpacklo_epi32(a.v, b.v)}; }
    friend Avx2 SwapHalves(Avx2 a) { return {_mm256_shuffle_epi32(a.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
    friend Avx2 ReverseHigh16(Avx2 a)
    {
        // Reverses words 4 to 7 of each lane and leaves words 0 to 3 alone.
        return {_mm256_shufflehi_epi16(a.v, _MM_SHUFFLE(0, 1, 2, 3))};
    }
};

} // namespace zelto::simd
