#include "tools/kvrtk/commands.h"

#include <cstdio>
#include <cstring>

#ifndef KVRTK_VERSION
#define KVRTK_VERSION "0"
#endif

namespace kvtool {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"demo", "kvrtk demo [DIR]",
         "Builds a sample job from the data shipped with the program and prints a summary.\n"
         "DIR is the folder to write into (a fresh temporary folder when left out).",
         RunDemo},
    };
    return commands;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kvrtk: %s\n", message.c_str());
    return 1;
}

int Usage(const Command& cmd) {
    std::fprintf(stderr, "usage: %s\n", cmd.synopsis);
    return 2;
}

bool WantsHelp(const Args& args) {
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

void PrintHelp(const Command& cmd) { std::printf("usage: %s\n\n%s\n", cmd.synopsis, cmd.help); }

static void printOverview(FILE* out) {
    std::fprintf(out, "usage: kvrtk COMMAND [options]\n\nCommands:\n");
    for (const auto& c : Commands()) std::fprintf(out, "  %s\n", c.synopsis);
    std::fprintf(out, "\n'kvrtk COMMAND --help' describes one command; 'kvrtk --version' prints the version.\n");
}

int Dispatch(int argc, char** argv) {
    if (argc < 2) {
        printOverview(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        printOverview(stdout);
        return 0;
    }
    if (name == "--version" || name == "-V") {
        std::printf("kvrtk %s\n", KVRTK_VERSION);
        return 0;
    }
    Args args(argv + 2, argv + argc);
    for (const auto& c : Commands()) {
        if (name == c.name) {
            if (WantsHelp(args)) {
                PrintHelp(c);
                return 0;
            }
            return c.run(args);
        }
    }
    std::fprintf(stderr, "kvrtk: unknown command '%s'\n", name.c_str());
    printOverview(stderr);
    return 2;
}

}  // namespace kvtool
