# What `cmake --install` puts where, and the packages CPack makes of it: a
# .deb from a Linux build, a ZIP from the 32-bit Windows build.
include(GNUInstallDirs)

# Who answers for the package; a build for another distributor names its own.
set(XOR_PACKAGE_MAINTAINER
  "xor_trainer maintainers <maintainers@users.noreply.c-seed-a661178a.example>"
  CACHE STRING "The .deb's maintainer, as Name <address>")

set(xor_programs xor_trainer ${XOR_TOOLS})
set(xor_doc_name xor-trainer)

if(WIN32)
  # One folder, as a Windows user unpacks it: the programs beside their
  # README and the pictures it shows.
  set(xor_bin_dir .)
  set(xor_doc_dir .)
else()
  set(xor_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(xor_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${xor_doc_name})
endif()

install(TARGETS ${xor_programs} RUNTIME DESTINATION ${xor_bin_dir})
# The example pictures and the pages the README links to, where its links
# look for them.
install(DIRECTORY docs/ DESTINATION ${xor_doc_dir}/docs
  FILES_MATCHING PATTERN "*.svg" PATTERN "*.png" PATTERN "*.md"
  PATTERN "man" EXCLUDE)

if(WIN32)
  # Windows' own text editors expect CR LF; the README goes as plain text.
  file(READ README.md xor_readme)
  string(REPLACE "\n" "\r\n" xor_readme "${xor_readme}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.txt "${xor_readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION ${xor_doc_dir})
else()
  install(FILES README.md DESTINATION ${xor_doc_dir})
  # One page a program, stamped with the version, and gzipped as Debian
  # keeps them (without a time stamp, so that builds agree).
  find_program(XOR_GZIP gzip REQUIRED)
  set(xor_gzipped "")
  foreach(program ${xor_programs})
    # The source's footer names the program alone, so that the page reads
    # right from the source tree too; the built one adds the version.
    file(READ docs/man/${program}.1 xor_page)
    set(xor_footer "\"xor_trainer\" \"Polecenia uzytkownika\"")
    string(FIND "${xor_page}" "${xor_footer}" xor_at)
    if(xor_at EQUAL -1)
      message(FATAL_ERROR "docs/man/${program}.1: no footer ${xor_footer} in its .TH line")
    endif()
    string(REPLACE "${xor_footer}"
      "\"xor_trainer ${PROJECT_VERSION}\" \"Polecenia uzytkownika\"" xor_page "${xor_page}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.new "${xor_page}")
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.new man/${program}.1 COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/man/${program}.1)
    list(APPEND xor_gzipped man/${program}.1)
  endforeach()
  # The package's own changelog, copyright and the note on its static
  # programs for Debian's checker.
  configure_file(cmake/debian/changelog debian/changelog @ONLY)
  list(APPEND xor_gzipped debian/changelog)
  set(xor_gzip_outputs "")
  foreach(file ${xor_gzipped})
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz
      COMMAND ${XOR_GZIP} -9nc ${file} > ${file}.gz
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} VERBATIM)
    list(APPEND xor_gzip_outputs ${CMAKE_CURRENT_BINARY_DIR}/${file}.gz)
  endforeach()
  add_custom_target(xor_gzipped ALL DEPENDS ${xor_gzip_outputs})
  foreach(program ${xor_programs})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz cmake/debian/copyright
    DESTINATION ${xor_doc_dir})
  install(FILES cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${xor_doc_name})
endif()

set(CPACK_PACKAGE_NAME ${xor_doc_name})
set(CPACK_PACKAGE_VENDOR "xor_trainer")
set(CPACK_PACKAGE_CONTACT "${XOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "siec trzech neuronow uczona funkcji XOR metoda propagacji wstecznej")
set(CPACK_PACKAGE_DESCRIPTION
  "xor_trainer uczy siec trzech neuronow sigmoidalnych funkcji XOR i wypisuje\n\
kazda epoke. Obok niego narzedzia wiersza polecen liczace ta sama siecia:\n\
xor_sweep (po ilu epokach uczy sie kazda para z siatki parametrow),\n\
xor_curve (krzywa uczenia, wyjscia i powierzchnia nauczonej sieci) i\n\
xor_atlas (mapa tych epok w przegladarce, z lokalnego serwera WWW).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Dependencies from what the programs are linked with: none when they are
# static, the C and C++ runtimes otherwise.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module goes in a package of its own, python3-xor-trainer, so
# that the programs' package needs no Python: Debian's name for a module's
# package, its dist-packages, a dependency on the Python it was built for
# and numpy, the copyright and changelog every Debian package carries, and
# the notebook.
if(XOR_PYTHON_BUILT)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${xor_doc_name})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-${xor_doc_name})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${XOR_PYTHON_VERSION}~), python3 (<< ${Python3_VERSION_MAJOR}.${XOR_PYTHON_NEXT_MINOR}), python3-numpy")
  # Each package's own description under the one summary line CPack gives
  # them all.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "modul Pythona xor_trainer: silnik xor_sweep z tablicami numpy\n\
Ta sama siec i te same epoki co xor_trainer i xor_sweep: sweep() daje\n\
tablice numpy epok i stanow dla siatki wspolczynnikow uczenia i bet,\n\
pairs() dla podanych par, run() wyjscia jednego uczenia epoka po epoce.")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz cmake/debian/copyright
    docs/atlas.ipynb
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-${xor_doc_name} COMPONENT python)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${xor_doc_name}-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
