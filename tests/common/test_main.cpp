// Shared main of every test executable: the program folder points into a fresh
// temporary folder, and message boxes are recorded instead of printed.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "common/temp_dir.h"
#include "win/win.h"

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
