// Under the leak checker of a sanitizer build, fontconfig's caches (kept for
// the whole life of the process once a picture with text has been drawn)
// are not reported as leaks. Weak, so that another definition in the program
// takes precedence without a clash.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Keeps stderr to the command's own messages.
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "print_suppressions=0"; }
