// The static atlas loads no shared library. SQLite's Unix layer calls
// dlopen only to load an extension, which the atlas never asks for (the C
// interface for it is never called, and SQL's load_extension() is off by
// default); glibc's dlopen in a static program would load libraries built
// for the glibc it was linked with, whatever glibc the machine has. The
// link sends SQLite's calls here instead (--wrap=dlopen), so no such load
// can happen and the link has nothing to warn about: a library asked for
// is refused, as a missing one would be.

// The name is the one ld's --wrap gives the stand-in.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __wrap_dlopen(const char* /*file*/, int /*mode*/) noexcept { return nullptr; }
