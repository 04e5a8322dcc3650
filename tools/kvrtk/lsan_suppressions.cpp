// Under the leak checker of sanitizer builds: fontconfig keeps its font cache
// until the process ends, which the checker would report as leaks of every
// command that draws text. Weak, so that another file of the program may
// give the list instead.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The checker would otherwise list the suppressions it used on standard error,
// after the command's one line of failure.
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
