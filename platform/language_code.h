// Languages as the three letters of ISO 639-2 that movie files store, from whatever a host or an
// input names them by: such a code itself, or a language tag (RFC 5646) such as "fr-CA".
#pragma once

#include <string>
#include <string_view>

namespace zelto {

/// Lower case; empty for a name that gives no language.
std::string LanguageCode(std::string_view name);

} // namespace zelto
