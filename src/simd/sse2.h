// The vector of one lane. plain.h says what each operation does.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "simd/rows.h"

namespace zelto::simd {

// An aggregate, so braces around an intrinsic's result make a vector. The operations are friends,
// found through their arguments, so a kernel calls them by the same names as Plain's.
struct Sse2 {
    static constexpr int kLanes = 1;
    __m128i v;

    static Sse2 Load(const void* from, ptrdiff_t /*gap*/ = 0)
    {
        // The unaligned load takes any address, where _mm_load_si128 would fault off a multiple of
        // 16.
        return {_mm_loadu_si128(static_cast<const __m128i_u*>(from))};
    }

    static Sse2 LoadWidened(const uint8_t* from, ptrdiff_t /*gap*/ = 0)
    {
        // Reads eight bytes and no more. Zipped with zeros, each becomes the low half of a word,
        // so 200 stays 200 and does not turn negative.
        return {_mm_unpacklo_epi8(_mm_loadu_si64(from), _mm_setzero_si128())};
    }

    static Sse2 Repeat(const void* from) { return Load(from); }
    static Sse2 Splat16(int value) { return {_mm_set1_epi16(static_cast<int16_t>(value))}; }
    static Sse2 Splat32(int value) { return {_mm_set1_epi32(value)}; }

    void Store(void* to, ptrdiff_t /*gap*/ = 0) const
    {
        _mm_storeu_si128(static_cast<__m128i_u*>(to), v);
    }

    void StoreLow(void* to) const { _mm_storeu_si64(to, v); }

    void Store(Streamed to, ptrdiff_t /*gap*/ = 0) const
    {
        // Faults unless the address is a multiple of 16, hence the rule for where streamed rows
        // start. This overload is chosen when Row::At returns a Streamed.
        _mm_stream_si128(reinterpret_cast<__m128i*>(to.at), v);
    }

    // Orders the streamed stores before every later store, such as the one that tells another
    // thread that the picture is done.
    static void FinishStreaming() { _mm_sfence(); }

    // In two halves, since a single store of eight bytes needs 64-bit registers.
    void StoreLow(Streamed to) const
    {
        int* const words = reinterpret_cast<int*>(to.at);
        _mm_stream_si32(words, _mm_cvtsi128_si32(v));
        // The shift brings bytes 4 to 7 down to where the 32-bit move reads.
        _mm_stream_si32(words + 1, _mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    }
    // The comparison turns zero bytes into 0xFF and the mask gathers the top bits: zeros at bytes
    // 0 and 3 alone give 9.
    uint32_t ZeroBytes() const { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())); }

    friend Sse2 operator&(Sse2 a, Sse2 b) { return {_mm_and_si128(a.v, b.v)}; }
    friend Sse2 operator|(Sse2 a, Sse2 b) { return {_mm_or_si128(a.v, b.v)}; }
    friend Sse2 Add16(Sse2 a, Sse2 b) { return {_mm_add_epi16(a.v, b.v)}; }
    friend Sse2 Sub16(Sse2 a, Sse2 b) { return {_mm_sub_epi16(a.v, b.v)}; }
    friend Sse2 Add32(Sse2 a, Sse2 b) { return {_mm_add_epi32(a.v, b.v)}; }
    friend Sse2 Min16(Sse2 a, Sse2 b) { return {_mm_min_epi16(a.v, b.v)}; }
    friend Sse2 Max16(Sse2 a, Sse2 b) { return {_mm_max_epi16(a.v, b.v)}; }
    friend Sse2 AddSat16(Sse2 a, Sse2 b) { return {_mm_adds_epi16(a.v, b.v)}; }
    friend Sse2 SubSat16(Sse2 a, Sse2 b) { return {_mm_subs_epi16(a.v, b.v)}; }
    friend Sse2 Average8(Sse2 a, Sse2 b) { return {_mm_avg_epu8(a.v, b.v)}; }
    friend Sse2 MulHigh16(Sse2 a, Sse2 b) { return {_mm_mulhi_epi16(a.v, b.v)}; }
    // Four factors of -32768 sum to 2^31, which wraps to -2^31, as the narrowing in Plain does.
    friend Sse2 MulAdd16(Sse2 a, Sse2 b) { return {_mm_madd_epi16(a.v, b.v)}; }
    friend Sse2 ShiftLeft16(Sse2 a, int bits) { return {_mm_slli_epi16(a.v, bits)}; }
    friend Sse2 ShiftRight16(Sse2 a, int bits) { return {_mm_srli_epi16(a.v, bits)}; }
    friend Sse2 ShiftSigned16(Sse2 a, int bits) { return {_mm_srai_epi16(a.v, bits)}; }
    friend Sse2 ShiftSigned32(Sse2 a, int bits) { return {_mm_srai_epi32(a.v, bits)}; }
    // Reads signed words, so -5 becomes 0 and 300 becomes 255.
    friend Sse2 PackUnsigned16(Sse2 a, Sse2 b) { return {_mm_packus_epi16(a.v, b.v)}; }
    friend Sse2 Pack16(Sse2 a, Sse2 b) { return {_mm_packs_epi16(a.v, b.v)}; }
    friend Sse2 Pack32(Sse2 a, Sse2 b) { return {_mm_packs_epi32(a.v, b.v)}; }
    friend Sse2 ZipLow8(Sse2 a, Sse2 b) { return {_mm_unpacklo_epi8(a.v, b.v)}; }
    friend Sse2 ZipHigh8(Sse2 a, Sse2 b) { return {_mm_unpackhi_epi8(a.v, b.v)}; }
    friend Sse2 ZipLow16(Sse2 a, Sse2 b) { return {_mm_unpacklo_epi16(a.v, b.v)}; }
    friend Sse2 ZipHigh16(Sse2 a, Sse2 b) { return {_mm_unpackhi_epi16(a.v, b.v)}; }
    friend Sse2 ZipLow32(Sse2 a, Sse2 b) { return {_mm_unpacklo_epi32(a.v, b.v)}; }
    // _MM_SHUFFLE names the source of the highest element first, so elements 0 and 1 take 2 and 3.
    friend Sse2 SwapHalves(Sse2 a) { return {_mm_shuffle_epi32(a.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
    friend Sse2 ReverseHigh16(Sse2 a)
    {
        // Words 4 to 7 become 7, 6, 5, 4, and the low four stay.
        return {_mm_shufflehi_epi16(a.v, _MM_SHUFFLE(0, 1, 2, 3))};
    }
};

} // namespace zelto::simd
