// Under the leak checker of sanitizer builds: fontconfig keeps its font cache
// until the process ends, which the checker would report as leaks of every
// command that draws text. The checker would also list the suppressions it
// used on standard error, after a command's one line of failure.
// These override the sanitizer runtime's own weak defaults, so they are strong.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __asan_default_options() { return "print_suppressions=0"; }
