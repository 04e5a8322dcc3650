// Incremental text decoders and the UTF-8 encoder used by CStdioFileCe.
// Each decoder consumes a block of bytes, appends the characters it could
// decode and reports how many bytes it left for the next block (an incomplete
// sequence at the block's end). Malformed input becomes U+FFFD, never a failure.
#pragma once
#include "kvrtk/platform/mfc/export.h"
#include <cstddef>
#include <string>
#include <string_view>

KVRTK_API_BEGIN

namespace kvbase {

constexpr wchar_t kReplacementChar = 0xFFFD;

// True when the bytes so far are valid UTF-8; call repeatedly over
// consecutive blocks with the same state, then check the state at the end.
struct Utf8Validator {
    int pending = 0;          // continuation bytes still expected
    unsigned lowBound = 0x80; // allowed range of the next continuation byte
    unsigned highBound = 0xBF;
    bool valid = true;
    void Feed(const unsigned char* p, size_t n);
    bool Finish() const { return valid && pending == 0; }
};

// Decodes UTF-8; returns the number of bytes consumed (an incomplete trailing
// sequence is left unless atEnd, when it becomes U+FFFD).
size_t DecodeUtf8(const unsigned char* p, size_t n, bool atEnd, std::wstring& out);
// Decodes UTF-16LE with surrogate pairs; same contract.
size_t DecodeUtf16Le(const unsigned char* p, size_t n, bool atEnd, std::wstring& out);

// GB18030 through the C library's converter.
class Gb18030Decoder {
public:
    Gb18030Decoder();
    ~Gb18030Decoder();
    Gb18030Decoder(const Gb18030Decoder&) = delete;
    Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;
    bool IsReady() const;
    size_t Decode(const unsigned char* p, size_t n, bool atEnd, std::wstring& out);

private:
    void* m_cd;
};

// Appends the UTF-8 form of wide text; values that are not Unicode scalar
// values (lone surrogates, beyond U+10FFFF) become U+FFFD.
void AppendUtf8(std::wstring_view text, std::string& out);

}  // namespace kvbase

KVRTK_API_END
