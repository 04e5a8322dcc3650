// Symbol visibility of the shared libraries. The libraries are built with
// every symbol hidden; the installed headers open a region in which what they
// declare (classes with their members, virtual tables and type information,
// free functions, global data) stays visible to applications. A single
// declaration outside such a region can be marked with KVRTK_EXPORT.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define KVRTK_EXPORT __attribute__((visibility("default")))
#define KVRTK_API_BEGIN _Pragma("GCC visibility push(default)")
#define KVRTK_API_END _Pragma("GCC visibility pop")
#else
#define KVRTK_EXPORT
#define KVRTK_API_BEGIN
#define KVRTK_API_END
#endif
