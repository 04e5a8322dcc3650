// Runs the kvrtk command as a user would, with its program folder in a
// temporary folder, and keeps what it printed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace kvtest {

struct KvrtkResult {
    int status;
    std::string out;
    std::string err;
};

// Runs kvrtk with its program folder in `home`; stdin from `input`.
inline KvrtkResult RunKvrtk(const TempDir& home, const std::string& args, const std::string& input = "") {
    std::string in = home.native(".stdin"), err = home.native(".stderr");
    WriteFileBytes(in, input);
    int status = 0;
    std::string out = RunCommand("KVRTK_HOME='" + home.path() + "' '" KVRTK_BIN "' " + args + " <'" + in + "' 2>'" +
                                     err + "'",
                                 &status);
    return {status, out, ReadFileBytes(err)};
}

// The NMEA log of the demo's walk to SP5, shipped with the demo data.
inline const std::string kDemoStakeLog = std::string(KVRTK_TEST_DATA) + "/../../tools/kvrtk/demo/stake_sp5.nmea";

// Number of lines in what a command printed.
inline int LineCount(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The numbers of each printed line (a line that starts with a word yields
// the numbers before it).
inline std::vector<std::vector<double>> NumberRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kvtest
