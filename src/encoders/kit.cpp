#include "encoders/kit.h"

namespace zelto {
namespace {

// Leaves `companion` empty unless `bindAll` finds every function in it.
template <class BindAll>
bool LoadCompanion(Library& companion, const ComponentLog& log, BindAll bindAll)
{
    if (companion)
        return true;
    const auto file = ThisModulePath().parent_path() / ToPath(ModuleFileName(L"ZeltoCompanion"));
    Library library(file);
    if (!library) {
        const DWORD error = GetLastError();
        log.Error("The encoder kit is missing: cannot load %s (error %u)", FromPath(file), error);
        return false;
    }
    const auto bind = [&](auto& function, const char* name) {
        if (!library.Bind(function, name))
            log.Error("The encoder kit is incomplete: %s lacks %s", FromPath(file), name);
        return function != nullptr;
    };
    if (!bindAll(bind))
        return false;
    companion = std::move(library);
    return true;
}

} // namespace

bool AvcKit::Load()
{
    return LoadCompanion(m_companion, kAvcEncoderLog, [&](const auto& bind) {
        return bind(checkConfiguration, "EAVC_checkConfiguration") &&
               bind(initEncoder, "EAVC_initEncoder") && bind(getSPS, "EAVC_getSPS") &&
               bind(getPPS, "EAVC_getPPS") && bind(addPicture, "EAVC_addPicture") &&
               bind(hasPendingOutput, "EAVC_hasPendingOutput") &&
               bind(getAccessUnit, "EAVC_getAccessUnit") && bind(flush, "EAVC_flush") &&
               bind(closeEncoder, "EAVC_closeEncoder");
    });
}

bool Mpeg4Kit::Load()
{
    return LoadCompanion(m_companion, kMpeg4EncoderLog, [&](const auto& bind) {
        return bind(setDefaults, "EMXV_setDefaults") && bind(checkParams, "EMXV_checkParams") &&
               bind(open, "EMXV_open") && bind(getHeaders, "EMXV_getHeaders") &&
               bind(push, "EMXV_push") && bind(pull, "EMXV_pull") && bind(close, "EMXV_close");
    });
}

} // namespace zelto
