#include "kvrtk/platform/base/textcodec.h"

#include <cerrno>
#include <iconv.h>
#include <type_traits>

namespace kvbase {

// UTF-8 well-formedness as in the Unicode Standard, table 3-7: the first
// continuation byte's range depends on the lead byte (no overlong forms, no
// surrogates, nothing above U+10FFFF).
void Utf8Validator::Feed(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n && valid; ++i) {
        unsigned b = p[i];
        if (pending > 0) {
            if (b < lowBound || b > highBound) { valid = false; break; }
            lowBound = 0x80;
            highBound = 0xBF;
            --pending;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF) { pending = 1; }
        else if (b == 0xE0) { pending = 2; lowBound = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) { pending = 2; }
        else if (b == 0xED) { pending = 2; highBound = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) { pending = 2; }
        else if (b == 0xF0) { pending = 3; lowBound = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) { pending = 3; }
        else if (b == 0xF4) { pending = 3; highBound = 0x8F; }
        else { valid = false; }
    }
}

namespace {

// Length of a well-formed sequence starting at p (1..4), 0 when more bytes are
// needed to decide, -1 when the lead byte or a continuation byte is wrong.
int Utf8SequenceLength(const unsigned char* p, size_t n) {
    unsigned b = p[0];
    if (b < 0x80) return 1;
    int len;
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b == 0xE0) { len = 3; lo = 0xA0; }
    else if (b >= 0xE1 && b <= 0xEC) len = 3;
    else if (b == 0xED) { len = 3; hi = 0x9F; }
    else if (b >= 0xEE && b <= 0xEF) len = 3;
    else if (b == 0xF0) { len = 4; lo = 0x90; }
    else if (b >= 0xF1 && b <= 0xF3) len = 4;
    else if (b == 0xF4) { len = 4; hi = 0x8F; }
    else return -1;
    for (int k = 1; k < len; ++k) {
        if (static_cast<size_t>(k) >= n) return 0;
        unsigned c = p[k];
        unsigned l = k == 1 ? lo : 0x80u, h = k == 1 ? hi : 0xBFu;
        if (c < l || c > h) return -1;
    }
    return len;
}

// Decodes into w, which has room for n characters.
size_t DecodeUtf8Into(const unsigned char* p, size_t n, bool atEnd, wchar_t*& w) {
    size_t i = 0;
    while (i < n) {
        unsigned b = p[i];
        if (b < 0x80) { *w++ = static_cast<wchar_t>(b); ++i; continue; }
        int len = Utf8SequenceLength(p + i, n - i);
        if (len == 0) {
            if (!atEnd) return i;
            *w++ = kReplacementChar;  // truncated sequence at the end of the file
            return n;
        }
        if (len < 0) { *w++ = kReplacementChar; ++i; continue; }
        unsigned cp = len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[i + static_cast<size_t>(k)] & 0x3Fu);
        *w++ = static_cast<wchar_t>(cp);
        i += static_cast<size_t>(len);
    }
    return n;
}

}  // namespace

size_t DecodeUtf8(const unsigned char* p, size_t n, bool atEnd, std::wstring& out) {
    // Every byte gives at most one character: write into room made once.
    size_t start = out.size();
    out.resize(start + n);
    wchar_t* w = out.data() + start;
    size_t used = DecodeUtf8Into(p, n, atEnd, w);
    out.resize(start + static_cast<size_t>(w - (out.data() + start)));
    return used;
}

size_t DecodeUtf16Le(const unsigned char* p, size_t n, bool atEnd, std::wstring& out) {
    size_t i = 0;
    while (i + 1 < n) {
        unsigned u = p[i] | (static_cast<unsigned>(p[i + 1]) << 8);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= n) {
                if (!atEnd) return i;
                out.push_back(kReplacementChar);
                i += 2;
                continue;
            }
            unsigned v = p[i + 2] | (static_cast<unsigned>(p[i + 3]) << 8);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                i += 4;
            } else {
                out.push_back(kReplacementChar);  // high surrogate without its partner
                i += 2;
            }
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) { out.push_back(kReplacementChar); i += 2; continue; }
        out.push_back(static_cast<wchar_t>(u));
        i += 2;
    }
    if (i < n) {
        if (!atEnd) return i;
        out.push_back(kReplacementChar);  // odd byte at the end of the file
    }
    return n;
}

Gb18030Decoder::Gb18030Decoder() : m_cd(iconv_open("WCHAR_T", "GB18030")) {}

Gb18030Decoder::~Gb18030Decoder() {
    if (IsReady()) iconv_close(static_cast<iconv_t>(m_cd));
}

bool Gb18030Decoder::IsReady() const { return m_cd != reinterpret_cast<void*>(-1); }

size_t Gb18030Decoder::Decode(const unsigned char* p, size_t n, bool atEnd, std::wstring& out) {
    if (!IsReady()) {
        // Without the converter every byte outside ASCII is unreadable.
        for (size_t i = 0; i < n; ++i) out.push_back(p[i] < 0x80 ? static_cast<wchar_t>(p[i]) : kReplacementChar);
        return n;
    }
    iconv_t cd = static_cast<iconv_t>(m_cd);
    // Every GB18030 character takes at least one byte, so n wide characters always suffice.
    size_t start = out.size();
    out.resize(start + n);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t inLeft = n;
    char* dst = reinterpret_cast<char*>(out.data() + start);
    size_t outLeft = n * sizeof(wchar_t);
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == EILSEQ) {
            // An invalid byte: mark it and go on with the next one.
            *reinterpret_cast<wchar_t*>(dst) = kReplacementChar;
            dst += sizeof(wchar_t);
            outLeft -= sizeof(wchar_t);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        if (errno == EINVAL) {
            if (!atEnd) break;  // incomplete sequence: wait for the next block
            // Truncated at the end of the file: mark the first byte and decode
            // the rest again (it may hold a line end).
            *reinterpret_cast<wchar_t*>(dst) = kReplacementChar;
            dst += sizeof(wchar_t);
            outLeft -= sizeof(wchar_t);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        // E2BIG cannot happen (see above); anything else ends this block.
        break;
    }
    out.resize(start + (n * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
    return n - inLeft;
}

void AppendUtf8(std::wstring_view text, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        // A run of ASCII (digits, separators, Latin names: most of an
        // exchange file) is copied after one resize instead of a growth check
        // per byte.
        size_t run = i;
        while (run < text.size() && static_cast<std::make_unsigned_t<wchar_t>>(text[run]) < 0x80) ++run;
        if (run > i) {
            const size_t at = out.size();
            out.resize(at + (run - i));
            char* to = out.data() + at;
            for (; i < run; ++i) *to++ = static_cast<char>(text[i]);
            continue;
        }
        auto cp = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(text[i++]));
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

}  // namespace kvbase
