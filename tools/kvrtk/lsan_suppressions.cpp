// Leak checking in sanitizer builds: fontconfig keeps its font-fallback
// patterns for the life of the process and never frees them. That is the font
// library's own cache, not a leak of ours; every other leak still counts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The count of suppressed reports would add lines to the command's stderr.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
