// What reading and writing atoms (the boxes of ISO/IEC 14496-12) have in common.
#pragma once

#include "mp4/filelib/types.h"

#include <concepts>
#include <type_traits>

namespace zelto::filelib {

constexpr uint32_t kAtomHeaderSize = 8;
constexpr uint32_t kLargeAtomHeaderSize = 16;
// In the size field: a 64-bit size follows the type.
constexpr uint32_t kLargeSizeMark = 1;

// A full atom starts with a word that holds its version above 24 bits of flags.
constexpr uint32_t kVersionShift = 24;
constexpr uint32_t kFlagsMask = 0xFFFFFF;

struct AtomType {
    FourCC code;
    std::array<uint32_t, 4> extension{}; // of a 'uuid' atom

    constexpr AtomType() = default;
    constexpr AtomType(FourCC type) : code(type) {}
    constexpr AtomType(const char (&type)[5]) : code(type) {}
    constexpr AtomType(FourCC name, uint32_t second, uint32_t third, uint32_t fourth)
        : code("uuid"), extension{name.value, second, third, fourth}
    {
    }

    constexpr bool operator==(const AtomType&) const = default;
};

constexpr AtomType kProfileAtom{"PROF", 0x21D24FCE, 0xBB88695C, 0xFAC9C740};
constexpr AtomType kMetadataAtom{"USMT", 0x21D24FCE, 0xBB88695C, 0xFAC9C740};
constexpr AtomType kStreamingExtensionAtom{"strx", 0xF93F1E4D, 0xBBBA7508, 0xC382A2CA};
constexpr AtomType kIpodAtom{FourCC{0x6B6840F2}, 0x5F244FC5, 0xBA39A51B, 0xCF0323F3};

// In a list of fields: bytes that are written as zeros and skipped when read.
struct Reserved {
    uint32_t size;
};

// A record of fixed fields has one function for both directions:
//     void Layout(auto& io, Like<Record> auto& record) { io.Fields(record.a, record.b); }
template <class T, class Record>
concept Like = std::same_as<std::remove_const_t<T>, Record>;

} // namespace zelto::filelib
