// The functions of the encoder kit, bound from the companion module in this module's own folder.
// Each filter has its own, and so keeps the companion loaded for as long as it lives.
#pragma once

#include "core/trace.h"
#include "platform/module.h"

#include <zelto/foreign/avc_kit.h>
#include <zelto/foreign/mpeg4_kit.h>

namespace zelto {

class AvcKit {
public:
    /// Must have succeeded before any function is called. A failure logs why.
    bool Load();

    decltype(EAVC_checkConfiguration)* checkConfiguration{};
    decltype(EAVC_initEncoder)* initEncoder{};
    decltype(EAVC_getSPS)* getSPS{};
    decltype(EAVC_getPPS)* getPPS{};
    decltype(EAVC_addPicture)* addPicture{};
    decltype(EAVC_hasPendingOutput)* hasPendingOutput{};
    decltype(EAVC_getAccessUnit)* getAccessUnit{};
    decltype(EAVC_flush)* flush{};
    decltype(EAVC_closeEncoder)* closeEncoder{};

private:
    Library m_companion;
};

class Mpeg4Kit {
public:
    /// Must have succeeded before any function is called. A failure logs why.
    bool Load();

    decltype(EMXV_setDefaults)* setDefaults{};
    decltype(EMXV_checkParams)* checkParams{};
    decltype(EMXV_open)* open{};
    decltype(EMXV_getHeaders)* getHeaders{};
    decltype(EMXV_push)* push{};
    decltype(EMXV_pull)* pull{};
    decltype(EMXV_close)* close{};

private:
    Library m_companion;
};

} // namespace zelto
