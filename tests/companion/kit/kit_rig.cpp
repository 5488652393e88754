/*
 * Drives two video encoders through their C functions and returns a KitStream: the coded units one
 * by one, and the same data as a file that a decoder can open. Both Encode overloads open the
 * encoder, fetch its headers, hand over the pictures and collect the units, while a ScopeGuard
 * closes the encoder on each way out. If the encoder refuses a call the result is empty; a
 * function that cannot be found throws. Statistics live in the caller's buffer, so one job can
 * write them and another read them.
 */
#include "tests/companion/kit/kit_rig.h"

#include "baseclasses/scope_guard.h"
#include "platform/module.h"

#include <algorithm>
#include <stdexcept>

// decltype takes the type from the header without using the function, so nothing has to be linked;
// #function gives the name to look up.
#define KIT(function) Bound<decltype(function)>(#function)

namespace zelto::test {
namespace {

constexpr int kLuma = kKitWidth * kKitHeight;
// Planar 4:2:0: the two chroma planes add a quarter of the luma size each.
constexpr int kPictureSize = kLuma * 3 / 2;
constexpr int kTicks = 4000; // In a picture; a second has more than 16 bits of them.

template <class Function>
Function* Bound(const char* name)
{
    // Static in a template, so each function type has a handle of its own, opened at first use and
    // kept until the program ends. The pointers returned from here stay valid that long.
    static const Library kit{ThisModulePath().replace_filename(ModuleFileName(L"ZeltoCompanion"))};
    Function* function = nullptr;
    if (!kit.Bind(function, name))
        throw std::runtime_error{name};
    return function;
}

void Append(Bytes& to, std::span<const std::uint8_t> bytes)
{
    std::ranges::copy(bytes, std::back_inserter(to));
}

// Most significant byte first; bits that do not fit are dropped. 300 in 3 bytes gives 0, 1, 44.
void AppendNumber(Bytes& to, std::size_t value, int bytes)
{
    while (bytes-- > 0)
        to.push_back(static_cast<std::uint8_t>(value >> 8 * bytes));
}

// Turns the 4-byte length before each NAL unit into a start code: 0 0 0 2 A B becomes 0 0 0 1 A B.
// The lengths must add up to the unit exactly, as subspan does not check its range.
void AppendAnnexB(Bytes& to, std::span<const std::uint8_t> unit)
{
    while (!unit.empty()) {
        const std::size_t length = unit[0] << 24 | unit[1] << 16 | unit[2] << 8 | unit[3];
        AppendNumber(to, 1, 4);
        Append(to, unit.subspan(4, length));
        unit = unit.subspan(4 + length);
    }
}

// Sorenson pictures have no bare stream format.
Bytes FlvOf(const std::vector<KitUnit>& units)
{
    Bytes file{'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
    for (const KitUnit& unit : units) {
        file.push_back(9);
        // The size counts the byte pushed before the data, hence + 1. The number after the tag
        // also counts the 11 bytes ahead of that one: 100 bytes of data give 101 here and 112
        // there.
        AppendNumber(file, unit.data.size() + 1, 3);
        // Milliseconds, at 25 pictures a second.
        AppendNumber(file, unit.picture * 40, 3);
        AppendNumber(file, 0, 4);
        file.push_back(unit.key ? 0x12 : 0x22);
        Append(file, unit.data);
        AppendNumber(file, unit.data.size() + 12, 4);
    }
    return file;
}

int WriteAt(const void* data, unsigned size, std::ptrdiff_t offset, void* user)
{
    Bytes& file = *static_cast<Bytes*>(user);
    // Grows the file but never shrinks it; a gap before offset is filled with zeros.
    file.resize(std::max<std::size_t>(file.size(), offset + size));
    std::memcpy(&file[offset], data, size);
    return static_cast<int>(size);
}

int ReadAt(void* data, unsigned size, std::ptrdiff_t offset, void* user)
{
    const Bytes& file = *static_cast<Bytes*>(user);
    // All or nothing: 4 bytes at offset 8 of a 10-byte file give -1, not the 2 that are there.
    // Refusing size 0 also keeps &file[offset] from being formed on an empty file.
    if (std::size_t(offset) + size > file.size() || size == 0)
        return -1;
    std::memcpy(data, &file[offset], size);
    return static_cast<int>(size);
}

} // namespace

EAVC_Configuration AvcRecord()
{
    return {.width = kKitWidth,
            .height = kKitHeight,
            .timeResolution = 25 * kTicks,
            .timeIncrement = kTicks,
            .pFrames = 1,
            .deblocking = 1,
            .quality = 2,
            .rateControl = EAVC_RATE_AVERAGE,
            .threadCount = 2,
            .maxConsecutiveBFrames = 3};
}

EMXV_Params Mpeg4Record()
{
    EMXV_Params record;
    // Fills in the record, so it has to come before the fields set below.
    KIT(EMXV_setDefaults)(&record, 2);
    record.width = kKitWidth;
    record.height = kKitHeight;
    record.timeRate = 25 * kTicks;
    record.timeScale = kTicks;
    record.quantizer = 4;
    return record;
}

std::optional<KitStream> Encode(const EAVC_Configuration& record, const KitJob& job)
{
    const EAVC_Statistics statistics{WriteAt, job.statistics, ReadAt, job.statistics};
    EAVC_Encoder* encoder = nullptr;
    if (KIT(EAVC_initEncoder)(&encoder, &record, &statistics) != EAVC_STATUS_OK)
        return {};
    const ScopeGuard close = [&] { KIT(EAVC_closeEncoder)(&encoder); };

    KitStream stream;
    Bytes buffer(kPictureSize * 2);
    const int capacity = static_cast<int>(buffer.size());
    // The parameter sets go into the file ahead of the pictures, because a decoder needs them
    // first.
    for (const auto get : {KIT(EAVC_getSPS), KIT(EAVC_getPPS)}) {
        EAVC_NalUnit set{};
        if (get(encoder, buffer.data(), capacity, &set) != EAVC_STATUS_OK)
            return {};
        AppendNumber(stream.file, 1, 4);
        Append(stream.file, {buffer.data(), std::size_t(set.length)});
    }
    for (int i = 0; i < std::ssize(job.pictures) / kPictureSize; ++i) {
        // cb follows the luma and is a quarter of its size, so cr starts at 5/4 of kLuma.
        const std::uint8_t* y = &job.pictures[std::size_t(i) * kPictureSize];
        const EAVC_Picture picture{.y = y,
                                   .cb = y + kLuma,
                                   .cr = y + kLuma * 5 / 4,
                                   .structure =
                                       record.interlacing ? EAVC_TOP_FIELD_FIRST : EAVC_FRAME,
                                   .number = i,
                                   .time = std::int64_t{i} * kTicks,
                                   .keyPicture = i == job.keyPicture};
        // This flush makes the encoder finish the pictures it holds before it gets the next one.
        if ((i == job.flushBefore && KIT(EAVC_flush)(encoder, false) != EAVC_STATUS_OK) ||
            KIT(EAVC_addPicture)(encoder, &picture) != EAVC_STATUS_OK)
            return {};
    }
    // With B pictures the encoder holds some back to reorder them; without this flush the loop
    // below could miss the last ones.
    if (KIT(EAVC_flush)(encoder, false) != EAVC_STATUS_OK)
        return {};
    while (KIT(EAVC_hasPendingOutput)(encoder)) {
        EAVC_AccessUnit unit{};
        if (KIT(EAVC_getAccessUnit)(encoder, buffer.data(), capacity, EAVC_NAL_LENGTH_PREFIXED,
                                    EAVC_SELECT_PICTURE_UNITS, &unit) != EAVC_STATUS_OK)
            return {};
        // Dividing the time by kTicks gives back the picture's number: 12,000 / 4000 = 3. Units
        // come in coding order, so with B pictures the numbers do not simply rise. The unit keeps
        // its length prefixes; the file gets start codes.
        stream.units.push_back({{buffer.begin(), buffer.begin() + unit.length},
                                static_cast<int>(unit.time / kTicks),
                                unit.keyPicture != 0});
        AppendAnnexB(stream.file, stream.units.back().data);
    }
    return stream;
}

std::optional<KitStream> Encode(const EMXV_Params& record, const KitJob& job)
{
    // Reads and writes all start at offset 0, so the statistics have to pass in a single call; a
    // second write would land on top of the first.
    const EMXV_Statistics statistics{
        .open = [](void*, bool) { return 0; },
        .close = [](void*) { return 0; },
        .read = [](void* user, void* data, int size) { return ReadAt(data, size, 0, user); },
        .write = [](void* user, const void* data,
                    int size) { return WriteAt(data, size, 0, user); },
        .size = [](void* user) { return static_cast<int>(static_cast<Bytes*>(user)->size()); },
        .user = job.statistics};
    EMXV_Encoder* encoder = nullptr;
    if (KIT(EMXV_open)(&encoder, &record, &statistics) != EMXV_STATUS_OK)
        return {};
    const ScopeGuard close = [&] { KIT(EMXV_close)(&encoder); };

    // The file serves as the buffer for the headers: 256 bytes of room, then cut to the length
    // used.
    KitStream stream{Bytes(256)};
    int length = 0;
    if (KIT(EMXV_getHeaders)(encoder, stream.file.data(), &length, 256) != EMXV_STATUS_OK)
        return {};
    stream.file.resize(length);
    // Pulls until the encoder has nothing more to give, copying each unit before the next pull.
    // NO_OUTPUT is the normal end; any other status makes this false, and Encode returns nothing.
    const auto drain = [&] {
        int status = EMXV_STATUS_OK;
        for (EMXV_AccessUnit unit;
             (status = KIT(EMXV_pull)(encoder, &unit, true)) == EMXV_STATUS_OK;) {
            stream.units.push_back({{unit.data, unit.data + unit.size},
                                    static_cast<int>(unit.time / kTicks),
                                    unit.keyPicture != 0});
            Append(stream.file, stream.units.back().data);
        }
        return status == EMXV_STATUS_NO_OUTPUT;
    };
    for (int i = 0; i < std::ssize(job.pictures) / kPictureSize; ++i) {
        const std::uint8_t* y = &job.pictures[std::size_t(i) * kPictureSize];
        const EMXV_Picture picture{i,
                                   y,
                                   y + kLuma,
                                   y + kLuma * 5 / 4,
                                   kKitWidth,
                                   kKitWidth / 2,
                                   kKitWidth / 2,
                                   std::int64_t{i} * kTicks,
                                   {},
                                   i == job.keyPicture};
        long long next = -1;
        if ((i == job.flushBefore && !drain()) ||
            KIT(EMXV_push)(encoder, &picture, &next) != EMXV_STATUS_OK)
            return {};
    }
    if (!drain())
        return {};
    // Replaces the headers and bare units gathered so far with a file built from the units alone.
    if (record.sorenson)
        stream.file = FlvOf(stream.units);
    return stream;
}

} // namespace zelto::test
