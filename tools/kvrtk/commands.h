// The kvrtk commands. Each returns the process exit status: 0 on success, 1 on
// a failed operation (one line on stderr), 2 on bad usage.
#pragma once
#include <string>
#include <vector>

namespace kvtool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    int (*run)(const Args& args);
    int order = 100;  // place in the overview; the job commands come first
};

// A command file adds its command to the table with one static registration:
//   static const CommandRegistration reg({"draw", "kvrtk draw ...", "...", RunDraw, 200});
struct CommandRegistration {
    explicit CommandRegistration(const Command& command);
};

const std::vector<Command>& Commands();  // by order, then by name
const Command& CommandNamed(const char* name);
int Dispatch(int argc, char** argv);

// Shared conventions.
int Fail(const std::string& message);   // prints "kvrtk: message" and returns 1
int Usage(const Command& cmd);          // prints the synopsis on stderr and returns 2
bool WantsHelp(const Args& args);       // -h or --help anywhere
void PrintHelp(const Command& cmd);

int RunDemo(const Args& args);
int RunNew(const Args& args);
int RunInfo(const Args& args);
int RunAddPoint(const Args& args);
int RunList(const Args& args);
int RunConvert(const Args& args);

}  // namespace kvtool
