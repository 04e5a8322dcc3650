// The machine's load averages as the kernel gives them ("1, 5 and 15 minute
// averages, runnable/threads, last pid"), printed beside the figures of a
// benchmark: times on a shared machine mean little without it.
#pragma once
#include <fstream>
#include <string>

namespace kvbench {

// The line of /proc/loadavg without its line end; empty when it cannot be read.
inline std::string strMachineLoad() {
    std::ifstream load("/proc/loadavg");
    std::string averages;
    std::getline(load, averages);
    return averages;
}

}  // namespace kvbench
