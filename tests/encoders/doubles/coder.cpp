/*
 * Wraps the companion library's H.264 encoder for the doubles and holds the script pointer they
 * share. Pictures go in through Add(), and after each call Collect() moves whatever the encoder
 * has finished into the public queue of units, from which the doubles take them. Flush() brings
 * out the pictures that the encoder still keeps back.
 */
#include "tests/encoders/doubles/coder.h"

#include <stdexcept>

// Takes both the signature and the exported name from one identifier, so the two cannot differ.
#define KIT(function) Kit<decltype(function)>(#function)

namespace zelto::test {

// The doubles use this without a null check, so UseScript() has to come before their other calls.
// The script is borrowed and must outlive them.
Script* script = nullptr;

ZELTO_EXPORT void UseScript(Script* given)
{
    script = given;
}

template <class Function>
Function* Coder::Kit(const char* name) const
{
    Function* function;
    // A function the library lacks ends in an exception that carries its name.
    return m_companion.Bind(function, name) ? function : throw std::runtime_error(name);
}

Coder::Coder(const Format& format)
{
    const EAVC_Configuration record{.width = format.width,
                                    .height = format.height,
                                    .timeResolution = format.rate,
                                    .timeIncrement = format.scale,
                                    .pFrames = 1,
                                    .bFrames = 1,
                                    .quality = 1,
                                    .rateControl = EAVC_RATE_CONSTANT_QUANTIZER,
                                    .quantizer = 12,
                                    .threadCount = 1,
                                    .maxGopSize = format.gopSize,
                                    .maxConsecutiveBFrames = format.bFrames};
    if (KIT(EAVC_initEncoder)(&m_encoder, &record, nullptr) != EAVC_STATUS_OK)
        throw std::runtime_error("the kit refuses the format");
}

Coder::~Coder()
{
    KIT(EAVC_closeEncoder)(&m_encoder);
}

Coder::Bytes Coder::ParameterSets(std::size_t lengthSize) const
{
    Bytes sets;
    for (const auto get : {KIT(EAVC_getSPS), KIT(EAVC_getPPS)}) {
        // No set can be longer than this buffer, so its length fits a single byte.
        BYTE buffer[255];
        EAVC_NalUnit unit{};
        get(m_encoder, buffer, sizeof buffer, &unit);
        // The length is big-endian and its upper bytes stay zero: with a lengthSize of 4, a set of
        // 10 bytes is preceded by 0 0 0 10.
        sets.resize(sets.size() + lengthSize);
        sets.back() = static_cast<BYTE>(unit.length);
        sets.insert(sets.end(), buffer, buffer + unit.length);
    }
    return sets;
}

void Coder::Add(const BYTE* y, const BYTE* cb, const BYTE* cr, std::int64_t time)
{
    const EAVC_Picture picture{.y = y, .cb = cb, .cr = cr, .structure = EAVC_FRAME, .time = time};
    KIT(EAVC_addPicture)(m_encoder, &picture);
    // With B frames one picture may yield no unit, and a later one several.
    Collect();
}

void Coder::Flush()
{
    KIT(EAVC_flush)(m_encoder, false);
    Collect();
}

void Coder::Collect()
{
    Bytes buffer(1 << 20);
    // Runs until the encoder has no finished unit left. The buffer is reused, so each unit gets
    // its own copy of the bytes.
    for (EAVC_AccessUnit unit;
         KIT(EAVC_getAccessUnit)(m_encoder, buffer.data(), static_cast<int>(buffer.size()),
                                 EAVC_NAL_LENGTH_PREFIXED, EAVC_SELECT_PICTURE_UNITS,
                                 &unit) == EAVC_STATUS_OK;)
        units.push_back(
            {{buffer.begin(), buffer.begin() + unit.length}, unit.time, unit.keyPicture != 0});
}

} // namespace zelto::test
