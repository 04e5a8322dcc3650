// The text file reader under every encoding it accepts (UTF-8 with and without
// its mark, UTF-16LE with its mark, GB18030 for anything else). No line it
// returns holds a line feed; a valid UTF-8 file comes back byte for byte, line
// by line, with the mark recognised; the lines of any file, written out again
// with CR LF, read back the same; the number readers never fail on any line.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kvrtk/model.h"
#include "seed_records.h"

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Lines of a UTF-8 text as the reader promises them: split at LF, one CR
// before the LF dropped, a last piece without LF a line when not empty.
std::vector<std::string> ExpectedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t nl = text.find('\n', from);
        if (nl == std::string::npos) break;
        size_t end = nl;
        if (end > from && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(from, end - from));
        from = nl + 1;
    }
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

std::vector<CString> ReadLines(const CString& path, CStdioFileCe::Encoding* encoding = nullptr) {
    std::vector<CString> lines;
    CStdioFileCe file;
    if (!file.Open(path.GetString(), "rt")) return lines;
    if (encoding) *encoding = file.GetEncoding();
    CString line;
    while (file.ReadString(line)) lines.push_back(line);
    return lines;
}

void WriteSeeds(const kvfuzz::Seeds& seeds) {
    // Text forms in the three label languages, as written.
    CGPSPoints lib;
    lib.bAddOnePt(kvfuzz::SeedGridPoint(L"A1"), nullptr, FALSE);
    seeds.AddInLanguages("utf8", [&](CStdioFileCe& f) { lib.vWriteFile(f); });
    // The same text with a mark, as UTF-16LE with its mark, with bare LF and
    // CR, without a last line end.
    nSetLang(3);
    const std::string text = kvfuzz::TextOf([&](CStdioFileCe& f) { lib.vWriteFile(f); });
    nSetLang(1);
    seeds.Add("utf8-bom", "\xEF\xBB\xBF" + text);
    const std::u16string wide = CString::FromUtf8(text).ToUtf16();
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : wide) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    seeds.Add("utf16le", utf16);
    seeds.Add("line-ends", "one\r\ntwo\nthree\rstill three\r\r\nfour\r");
    seeds.Add("no-last-end", "12\r\n-3.5e2\r\n  7x\r\n名前");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::SeedModeIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = kvfuzz::Setup();
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const CString path = kvfuzz::InputFile(data, size);
    CStdioFileCe::Encoding encoding = CStdioFileCe::encNone;
    const std::vector<CString> lines = ReadLines(path, &encoding);
    for (const CString& line : lines)
        kvfuzz::Check(line.str().find(L'\n') == std::wstring::npos, "no line holds a line feed");

    if (ValidUtf8(bytes)) {
        const bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        kvfuzz::Check(encoding == (mark ? CStdioFileCe::encUtf8Bom : CStdioFileCe::encUtf8), "UTF-8 is recognised");
        const std::vector<std::string> expected = ExpectedLines(mark ? bytes.substr(3) : bytes);
        kvfuzz::Check(lines.size() == expected.size(), "UTF-8 comes back line for line");
        for (size_t i = 0; i < lines.size(); ++i)
            kvfuzz::Check(lines[i].ToUtf8() == expected[i], "UTF-8 comes back byte for byte");
    }

    // The lines written out again read back the same, unless a line holds a
    // character that no text writer carries (a NUL, a lone surrogate), or the
    // first one begins with U+FEFF, which written first reads as a mark.
    bool writable = lines.empty() || lines[0].str().rfind(L"\xFEFF", 0) != 0;
    for (const CString& line : lines)
        for (wchar_t c : line.str())
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) writable = false;
    if (writable) {
        const CString out = CString::FromUtf8(kvfuzz::Folder() + "/written.txt");
        {
            CStdioFileCe file;
            kvfuzz::Check(file.Open(out.GetString(), "wt") != FALSE, "the copy opens");
            for (const CString& line : lines) {
                file.WriteString(line.GetString());
                file.WriteString(L"\r\n");
            }
            kvfuzz::Check(file.Close() != FALSE, "the copy is written");
        }
        const std::vector<CString> again = ReadLines(out);
        kvfuzz::Check(again.size() == lines.size(), "written lines read back line for line");
        for (size_t i = 0; i < again.size(); ++i) kvfuzz::Check(again[i] == lines[i], "written lines read back the same");
    }

    // The number readers on every line.
    CStdioFileCe file;
    if (file.Open(path.GetString(), "rt")) {
        int ok = 0;
        for (size_t i = 0; i <= lines.size(); ++i) {
            switch (i % 3) {
            case 0: file.ReadInt(&ok); break;
            case 1: file.ReadLong(&ok); break;
            default: file.ReadDouble(&ok); break;
            }
        }
    }
    return 0;
}
