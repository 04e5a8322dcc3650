// Runs the kvrtk command as a user would, with its program folder in a
// temporary folder, and keeps what it printed.
#pragma once
#include <string>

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

}  // namespace kvtest
