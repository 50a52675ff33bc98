# Cross-compiling for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu). The
# programs link statically, so user-mode emulation runs them without a
# sysroot: qemu-aarch64 build/xor_trainer.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CLI11 is header-only, so the build machine's copy serves any target. Its
# config would put all of /usr/include on the path, host C headers included;
# a folder of links holding only CLI11's headers and config keeps them out.
set(xor_host_cli11 "${CMAKE_BINARY_DIR}/host-cli11")
if(EXISTS /usr/include/CLI/CLI.hpp AND EXISTS /usr/share/cmake/CLI11/CLI11Config.cmake
   AND NOT EXISTS "${xor_host_cli11}/share/cmake/CLI11")
  file(MAKE_DIRECTORY "${xor_host_cli11}/include" "${xor_host_cli11}/share/cmake")
  file(CREATE_LINK /usr/include/CLI "${xor_host_cli11}/include/CLI" SYMBOLIC)
  file(CREATE_LINK /usr/share/cmake/CLI11 "${xor_host_cli11}/share/cmake/CLI11" SYMBOLIC)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${xor_host_cli11}")
