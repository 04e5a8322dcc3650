// Shared main of every test executable: the program folder points into a fresh
// temporary folder, and message boxes are recorded instead of printed.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "common/temp_dir.h"
#include "kvrtk/platform/win/win.h"

// Fontconfig keeps font-fallback patterns for the life of the process and
// never frees them; that is the font library's own cache, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    auto home = std::make_unique<kvtest::TempDir>();
    kvSetProgramFolder(CString::FromUtf8(home->path()));
    kvSetMessageSink([](const CString& text, const CString& caption, UINT type) {
        kvtest::Messages().push_back({text, caption, type});
        return IDOK;
    });
    int rc = RUN_ALL_TESTS();
    kvSetMessageSink({});
    return rc;
}
