#include <cstdio>

#include "tools/kvrtk/commands.h"

namespace kvtool {

int RunDemo(const Args& args) {
    if (args.size() > 1) return Usage(Commands()[0]);
    std::printf("KvRtk demo\n");
    return 0;
}

}  // namespace kvtool
