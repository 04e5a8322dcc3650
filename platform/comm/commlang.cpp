#include "kvrtk/platform/comm/commlang.h"

#include <utility>

namespace {
int g_lang = 1;
std::function<int()>& LangSource() {
    static std::function<int()> source;
    return source;
}
}  // namespace

int kvCommGetLang() {
    const auto& source = LangSource();
    return source ? source() : g_lang;
}

int kvCommSetLang(int lang) { return std::exchange(g_lang, lang); }

std::function<int()> kvCommSetLangSource(std::function<int()> source) {
    return std::exchange(LangSource(), std::move(source));
}
