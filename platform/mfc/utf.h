// UTF-8 <-> wide text. Invalid input bytes become U+FFFD; nothing is dropped silently.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <string>
#include <string_view>

KVRTK_API_BEGIN

std::wstring kvUtf8ToWide(std::string_view utf8);
std::string kvWideToUtf8(std::wstring_view wide);
// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool kvIsValidUtf8(std::string_view bytes);

KVRTK_API_END
