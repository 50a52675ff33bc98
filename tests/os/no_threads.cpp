// Preloaded into a program, this makes every std::thread after the first
// fail to start, as on a system out of threads, while the threads a C
// library starts for itself (an MPI library's own) start as usual.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// The C library names its parameters with reserved names.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  static std::atomic<int> started{0};
  Dl_info info{};
  const bool from_std_thread = dladdr(reinterpret_cast<void*>(start), &info) != 0 &&
                               info.dli_fname != nullptr &&
                               std::strstr(info.dli_fname, "libstdc++") != nullptr;
  if (from_std_thread && ++started > 1) {
    return EAGAIN;
  }
  return real(thread, attributes, start, argument);
}
