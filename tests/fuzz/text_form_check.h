// The check shared by the fuzz programs of the labelled text forms: a record
// read over a filled one is unchanged when the read fails; one read
// successfully writes a text that reads back to a record writing the same.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace kvfuzz {

struct Kind {
    std::string name;
    // Runs the reader over the file and checks its promises.
    std::function<void(const CString& path)> run;
    // Writes the seed text of a filled record.
    std::function<void(CStdioFileCe&)> seed;
};

inline CString ScratchPath() { return CString::FromUtf8(kvfuzz::Folder() + "/again.txt"); }

// A record read from `path` over a filled one: unchanged when the read fails,
// otherwise written and read back into `fresh()`, which writes the same text.
template <class T>
void ReadAndCheck(const CString& path, const std::function<std::unique_ptr<T>()>& filled,
                  const std::function<std::unique_ptr<T>()>& fresh, const std::function<BOOL(T&, CStdioFileCe&)>& read,
                  const std::function<void(T&, CStdioFileCe&)>& write) {
    std::unique_ptr<T> record = filled();
    const std::vector<BYTE> before = kvfuzz::Bytes(*record);
    BOOL ok = FALSE;
    {
        CStdioFileCe in;
        if (!in.Open(path.GetString(), "rt")) return;
        ok = read(*record, in);
    }
    if (!ok) {
        kvfuzz::Check(kvfuzz::Bytes(*record) == before, "a failed read leaves the record as it was");
        return;
    }
    if (kvfuzz::HasUnwritable(path)) return;
    {
        CStdioFileCe out;
        kvfuzz::Check(out.Open(ScratchPath().GetString(), "wt") != FALSE, "scratch file opens");
        write(*record, out);
        out.Close();
    }
    std::unique_ptr<T> again = fresh();
    CStdioFileCe in;
    kvfuzz::Check(in.Open(ScratchPath().GetString(), "rt") != FALSE, "scratch file reopens");
    kvfuzz::Check(read(*again, in) != FALSE, "what was read and written reads again");
    // The forms round some values (millimetres, seconds of arc), so the text
    // is what must stay: read back, the record writes the same text again.
    const std::string first = kvfuzz::TextOf([&](CStdioFileCe& f) { write(*record, f); });
    const std::string second = kvfuzz::TextOf([&](CStdioFileCe& f) { write(*again, f); });
    if (first != second) {
        std::fprintf(stderr, "written:\n%s\nread back and written:\n%s\n", first.c_str(), second.c_str());
        kvfuzz::Check(false, "what was read and written reads back the same");
    }
}

template <class T>
Kind Record(const std::string& name, std::function<std::unique_ptr<T>()> filled, std::function<std::unique_ptr<T>()> fresh,
            std::function<BOOL(T&, CStdioFileCe&)> read, std::function<void(T&, CStdioFileCe&)> write) {
    return Kind{name,
                [=](const CString& path) { ReadAndCheck<T>(path, filled, fresh, read, write); },
                [=](CStdioFileCe& file) {
                    std::unique_ptr<T> record = filled();
                    write(*record, file);
                }};
}

// The usual record: default-constructed, then filled by `fill`; read with
// bReadFile, written with vWriteFile.
template <class T>
Kind Plain(const std::string& name, std::function<void(T&)> fill) {
    auto filled = [fill] {
        auto r = std::make_unique<T>();
        fill(*r);
        return r;
    };
    return Record<T>(name, filled, filled, [](T& r, CStdioFileCe& f) { return r.bReadFile(f) ? TRUE : FALSE; },
                     [](T& r, CStdioFileCe& f) { r.vWriteFile(f); });
}

}  // namespace kvfuzz
