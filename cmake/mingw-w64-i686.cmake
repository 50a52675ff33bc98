# Cross-compiling for 32-bit Windows with mingw-w64 (Debian: g++-mingw-w64-i686-posix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only libraries of the build machine serve any target. Each one is
# copied, headers and CMake package, into a root of its own in the build
# folder, so the cross build sees them and no other header of the host (the
# host's /usr/include as a whole would bring in glibc's headers).
set(XOR_HOST_HEADER_ONLY "/usr/include/CLI:/usr/share/cmake/CLI11"
    CACHE STRING "Header-only libraries of the host, as HEADERS:PACKAGE pairs separated by ;")
if(NOT CMAKE_IN_TRY_COMPILE)
  set(xor_host_root "${CMAKE_BINARY_DIR}/host-header-only")
  foreach(library IN LISTS XOR_HOST_HEADER_ONLY)
    string(REPLACE ":" ";" parts "${library}")
    list(GET parts 0 headers)
    list(GET parts 1 package)
    if(EXISTS "${headers}" AND EXISTS "${package}")
      # The package finds its headers from its own place: PREFIX/share/cmake/NAME.
      file(COPY "${headers}" DESTINATION "${xor_host_root}/usr/include")
      file(COPY "${package}" DESTINATION "${xor_host_root}/usr/share/cmake")
    endif()
  endforeach()
  list(APPEND CMAKE_FIND_ROOT_PATH "${xor_host_root}")
endif()
