#include "tools/kvrtk/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef KVRTK_VERSION
#define KVRTK_VERSION "0"
#endif

namespace kvtool {

namespace {

std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

const std::vector<Command> kJobCommands = {
        {"demo", "kvrtk demo [DIR]",
         "Builds a sample job from the data shipped with the program (a projected system with a\n"
         "7-parameter transformation, two base set-ups, measured points with quality values, stake\n"
         "points, lines and calibration pairs), saves it, opens it again and prints a summary.\n"
         "DIR is the folder to write into (a fresh temporary folder when left out).",
         RunDemo},
        {"new",
         "kvrtk new JOB.rpb [--epsg CODE [--fix-frame EPSG:CODE[@YEAR]] [--site LAT,LON] [--no-datum-shift] |\n"
         "                  --system NAME] [--geoid egm96|FILE|none]\n"
         "                  [--time-zone +HH:MM]",
         "Creates a new job (JOB.rpb and its database JOB.db).\n"
         "  --epsg CODE    a projected system from PROJ's database, with its ellipsoid and the first\n"
         "                 3- or 7-parameter transformation to WGS 84 that PROJ lists for the\n"
         "                 system's area of use (its name, code and accuracy are printed)\n"
         "  --no-datum-shift  take a system on a datum other than WGS 84 for which PROJ has no\n"
         "                 such transformation, without any: its coordinates are then off by the\n"
         "                 datum difference, often hundreds of metres\n"
         "  --fix-frame EPSG:CODE[@YEAR]  the frame of the receiver's positions (default EPSG:4326,\n"
         "                 WGS 84): e.g. 4490 CGCS2000, 4258 ETRS89, 7844 GDA2020, 6318 NAD83(2011)\n"
         "                 from a reference network, 7912 ITRF2014 or 9989 ITRF2020 from a precise\n"
         "                 point-positioning service, with the epoch of the frame; the datum\n"
         "                 transformation is PROJ's from that frame to the system's datum (none for\n"
         "                 the same datum); one with rates is run at each observation's epoch\n"
         "  --site LAT,LON  take the operation PROJ uses at the site (decimal degrees) among those\n"
         "                 whose grids are installed; a grid-based one needs its grid wherever the\n"
         "                 job is opened\n"
         "  --system NAME  UTMzzN / UTMzzS (WGS 84), or a system of NewDatums.ini by name\n"
         "  --geoid G      egm96 (EGM96 from PROJ's data), a geoid grid file (GTX), or none (the\n"
         "                 default): grid heights are orthometric with a geoid, else ellipsoidal\n"
         "  --time-zone +HH:MM  the job's local time, UTC plus this offset (-HH:MM west of\n"
         "                 Greenwich); the machine's own offset when left out",
         RunNew},
        {"info", "kvrtk info JOB.rpb",
         "Prints the job's groups, points, stake points, lines, calibration pairs, coordinate\n"
         "system, time zone and the archive and database versions.",
         RunInfo},
        {"add-point", "kvrtk add-point JOB.rpb NAME X Y H [--code C] [--stake]",
         "Adds a keyed-in grid point (X north, Y east, H height, metres) to the job's points, or\n"
         "with --stake to its stake points. A point of the same name is replaced.",
         RunAddPoint},
        {"list", "kvrtk list JOB.rpb [--wgs84]",
         "Lists the points and stake points: name, code and grid x y h, or with --wgs84 latitude,\n"
         "longitude (degrees) and ellipsoidal height in the job's receiver frame (WGS 84 unless\n"
         "`info` names another).",
         RunList},
        {"convert", "kvrtk convert JOB.rpb [--inverse] [--epoch YEAR]",
         "Reads lines \"latitude longitude height [epoch]\" (decimal degrees and ellipsoidal height\n"
         "in metres, in the job's receiver frame, WGS 84 unless `info` names another) from standard\n"
         "input and writes \"x y h\" (grid north, east, metres; h is orthometric when the job has a\n"
         "geoid, else ellipsoidal) in the job's coordinate system; with --inverse the other way.\n"
         "The epoch (decimal year) of a line, or --epoch for all lines, is the time of the\n"
         "observation for a time-dependent datum transformation (default: the frame's epoch).\n"
         "One line out for each line in; a line that cannot be read gives an error on standard\n"
         "error, an empty output line and exit status 1 at the end.",
         RunConvert},
};

}  // namespace

CommandRegistration::CommandRegistration(const Command& command) { registry().push_back(command); }

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = [] {
        std::vector<Command> all;
        for (std::size_t i = 0; i < kJobCommands.size(); ++i) {
            all.push_back(kJobCommands[i]);
            all.back().order = static_cast<int>(i);
        }
        all.insert(all.end(), registry().begin(), registry().end());
        std::stable_sort(all.begin(), all.end(), [](const Command& a, const Command& b) {
            return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
        });
        return all;
    }();
    return commands;
}

const Command& CommandNamed(const char* name) {
    for (const auto& c : Commands()) {
        if (std::strcmp(name, c.name) == 0) return c;
    }
    return Commands().front();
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
