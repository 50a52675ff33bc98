# The Python module xor_trainer: the sweep's engine with numpy arrays, built
# wherever pybind11 and numpy are found (Debian: pybind11-dev, python3-dev,
# python3-numpy), into build/python. Included from the top CMakeLists.txt
# after the tools, so that the engine's sources keep their properties.
option(XOR_PYTHON "Build the Python module xor_trainer where pybind11 and numpy are found" ON)

set(XOR_PYTHON_BUILT OFF)
if(NOT XOR_PYTHON OR NOT TARGET xor_tools)
  return()
endif()
if(CMAKE_CROSSCOMPILING OR WIN32)
  message(STATUS "Python module: not for a cross build")
  return()
endif()
if(XOR_SANITIZE)
  # Python would have to start with the sanitizer's runtime preloaded.
  message(STATUS "Python module: not built with sanitizers")
  return()
endif()

# The interpreter that has numpy: Debian's own first, since a python3 found
# first on PATH (pyenv's, a venv's) may be another build without it.
if(NOT Python3_EXECUTABLE)
  find_program(XOR_PATH_PYTHON3 python3)
  foreach(candidate /usr/bin/python3 ${XOR_PATH_PYTHON3})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE no_numpy
        OUTPUT_QUIET ERROR_QUIET)
      if(no_numpy EQUAL 0)
        set(Python3_EXECUTABLE ${candidate} CACHE FILEPATH "The Python the module is built for")
        break()
      endif()
    endif()
  endforeach()
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
if(Python3_FOUND)
  find_package(pybind11 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(STATUS "Python module: no Python 3 with numpy's headers, or no pybind11 "
    "(pybind11-dev, python3-dev, python3-numpy): xor_trainer for Python is not built")
  return()
endif()
set(XOR_PYTHON_BUILT ON)

# The engine's part of the libraries, compiled again as position-independent
# code for a shared module; the programs keep their own code as it is.
add_library(xor_engine_pic STATIC
  ${XOR_ENGINE_SOURCES}
  src/run/lanes.cpp
  src/engine/batch_trainers.cpp
  src/engine/lanes_trainer.cpp
  src/engine/sweep.cpp
  src/engine/window.cpp
  src/os/signals.cpp
  src/os/signals_${XOR_SYSTEM}.cpp
  src/os/process_${XOR_SYSTEM}.cpp
  src/os/files_${XOR_SYSTEM}.cpp
  src/os/output_file.cpp
  src/text/quote.cpp
  src/python/engine.cpp)
# Hidden, its functions cannot be interposed from outside the module, so
# the compiler inlines across them as it does in the static programs.
set_target_properties(xor_engine_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(xor_engine_pic PUBLIC src)
target_link_libraries(xor_engine_pic PUBLIC xor_flags Threads::Threads)

pybind11_add_module(xor_trainer_python MODULE src/python/module.cpp)
set_target_properties(xor_trainer_python PROPERTIES
  OUTPUT_NAME xor_trainer
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python)
target_compile_definitions(xor_trainer_python PRIVATE XOR_VERSION="${PROJECT_VERSION}")
# The C++ runtime goes inside: the module then needs only the C library
# and Python beside it.
target_link_options(xor_trainer_python PRIVATE -static-libstdc++ -static-libgcc)
target_link_libraries(xor_trainer_python PRIVATE xor_engine_pic)
# The type stubs beside the module, for editors.
configure_file(src/python/xor_trainer.pyi ${CMAKE_BINARY_DIR}/python/xor_trainer.pyi COPYONLY)

# Installed where this system's Python looks: Debian's /usr/lib/python3/
# dist-packages for the .deb (prefix /usr), lib/python3.N/dist-packages under
# any other prefix (/usr/local's, which Debian's Python reads too). The
# prefix is known only at install time, when CPack gives /usr.
set(XOR_PYTHON_VERSION ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
math(EXPR XOR_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(XOR_PYTHON_DIR lib/python3/dist-packages)
  else()
    set(XOR_PYTHON_DIR lib/python${XOR_PYTHON_VERSION}/dist-packages)
  endif()" COMPONENT python)
install(TARGETS xor_trainer_python LIBRARY DESTINATION "\${XOR_PYTHON_DIR}" COMPONENT python)
install(FILES src/python/xor_trainer.pyi DESTINATION "\${XOR_PYTHON_DIR}" COMPONENT python)
