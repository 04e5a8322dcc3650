// What the libFuzzer programs share: a quiet process (message boxes, beeps and
// the failure log go nowhere), a private program folder, an in-memory job
// database, the input written to a file for the readers that open a path,
// the archive bytes of an object for "left as it was" checks, and the seed
// writer.
//
// Seeds: with KVRTK_FUZZ_SEEDS=DIR in the environment a program writes its
// seed corpus into DIR with the library's own writers (in each of the three
// label languages) and exits; scripts/fuzz seeds does this for every program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kvrtk/platform/base/kvbase.h"
#include "kvrtk/platform/datum/kvdatum.h"
#include "kvrtk/job_database.h"
#include "kvrtk/support.h"
#include "kvrtk/platform/mfc/mfc.h"
#include "kvrtk/platform/win/win.h"
#include "tests/common/archive_roundtrip.h"

namespace kvfuzz {

// The private folder of this process (program folder and input files).
inline std::string MakeFolder() {
    // In memory where the system offers it: the text files are synced when
    // they are closed, and a disk would make every run wait for it.
    char pattern[] = "/dev/shm/kvrtk-fuzz-XXXXXX";
    if (const char* made = mkdtemp(pattern)) return std::string(made);
    char fallback[] = "/tmp/kvrtk-fuzz-XXXXXX";
    const char* made = mkdtemp(fallback);
    return std::string(made ? made : "/tmp");
}

inline const std::string& Folder() {
    // Never destroyed, so that the clean-up at exit can still read it.
    static const std::string* folder = [] {
        auto* path = new std::string(MakeFolder());
        // Removed when the program ends normally (a crash leaves it for a look).
        std::atexit([] {
            std::error_code ec;
            if (Folder() != "/tmp") std::filesystem::remove_all(Folder(), ec);
        });
        return path;
    }();
    return *folder;
}

// Quiet process, private program folder, job database in memory with its
// tables, the points' rows written to it.
inline bool Setup() {
    kvSetMessageSink([](const CString&, const CString&, UINT) { return IDOK; });
    kvSetBeepSink([](UINT) {});
    Logger::SetLogFilePath("/dev/null");
    kvSetProgramFolder(CString::FromUtf8(Folder()));
    g_JobDb.open(":memory:");
    CJobDatabase::DataBase_Creat_Tables();
    kvInstallJobDbRowStore(true);  // points reach the job database, as in a job
    CJobDatabase::m_bTransaction = 1;
    return true;
}

// Writes the bytes to a file of the private folder and returns its path.
inline CString InputFile(const uint8_t* data, size_t size, const char* name = "input.txt") {
    const std::string path = Folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return CString::FromUtf8(path);
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The archive form of an object: equal bytes, equal object.
template <class T>
std::vector<BYTE> Bytes(T& object) {
    return kvtest::Store(object);
}

// Stops the process with a message when a promise of a reader is broken.
inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// TRUE when a line of the text file holds a character that no text form
// carries back: a NUL (the writers hand each line over as a C string, as the
// framework does, so a NUL cuts the line short) or a carriage return inside
// a line (writers turn it into a blank so that the form stays in step). Round
// trips are checked only for texts without them.
inline bool HasUnwritable(const CString& path) {
    CStdioFileCe file;
    if (!file.Open(path.GetString(), "rt")) return false;
    CString line;
    while (file.ReadString(line))
        if (line.str().find_first_of(std::wstring(L"\0\r", 2)) != std::wstring::npos) return true;
    return false;
}

// The text a writer produces through a CStdioFileCe, as bytes.
inline std::string TextOf(const std::function<void(CStdioFileCe&)>& write) {
    const std::string path = Folder() + "/seed.txt";
    {
        CStdioFileCe file;
        file.Open(CString::FromUtf8(path).GetString(), "wt");
        write(file);
        file.Close();
    }
    return ReadBytes(path);
}

// Seed writing: a file of the corpus folder.
class Seeds {
public:
    explicit Seeds(std::string dir) : m_dir(std::move(dir)) {}
    void Add(const std::string& name, const std::string& bytes) const {
        std::ofstream out(m_dir + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The writer's text in English, Simplified and Traditional Chinese labels
    // (name-en, name-zh, name-tw), after the given prefix.
    void AddInLanguages(const std::string& name, const std::function<void(CStdioFileCe&)>& write,
                        const std::string& prefix = std::string()) const {
        const struct {
            int lang;
            const char* tag;
        } langs[] = {{1, "en"}, {3, "zh"}, {2, "tw"}};
        const int old = nGetLang();
        for (const auto& l : langs) {
            nSetLang(l.lang);
            Add(name + "-" + l.tag, prefix + TextOf(write));
        }
        nSetLang(old);
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};

// In LLVMFuzzerInitialize: writes the seeds and ends the process when asked to.
inline void SeedModeIfAsked(const std::function<void(const Seeds&)>& write) {
    const char* dir = std::getenv("KVRTK_FUZZ_SEEDS");
    if (!dir || !*dir) return;
    Setup();
    write(Seeds(dir));
    std::exit(0);
}

}  // namespace kvfuzz
