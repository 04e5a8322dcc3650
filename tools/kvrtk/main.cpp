// kvrtk: command-line front end of the job library.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/kvrtk/commands.h"
#include "tools/kvrtk/progress_bar.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    kvtool::ProgressBar progress;  // the long operations at a terminal
    return kvtool::Dispatch(argc, argv);
}
