// kvrtk: command-line front end of the job library.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/kvrtk/commands.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return kvtool::Dispatch(argc, argv);
}
