# The library of each layer of src/, for the checks that hold them to
# docs/design.md's table: build/layer_libraries.txt names, a line a layer,
# its library and what that links (tests/layer_libraries.sh compares them
# with the table), and for each layer a program xor_link_LAYER, built only
# when its test asks (tests/layer_links.sh), that links the whole library
# against only the libraries the table lets it use, so that a call up a
# layer is an undefined reference. Included from the top CMakeLists.txt
# after every library.
set(XOR_LAYER_LIBRARIES
  network=xor_network
  text=xor_text
  os=xor_os
  console=xor_console
  run=xor_run
  picture=xor_picture
  plan=xor_plan
  engine=xor_engine
  state=xor_state
  reports=xor_reports
  cli=xor_cli
  curve=xor_curve_parts
  atlas=xor_atlas_parts
  python=xor_python)

set(lines "")
set(XOR_LAYERS_BUILT "")
foreach(entry ${XOR_LAYER_LIBRARIES})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 layer)
  list(GET parts 1 library)
  if(TARGET ${library})
    list(APPEND XOR_LAYERS_BUILT ${layer})
    string(APPEND lines
      "${layer} ${library} $<JOIN:$<TARGET_PROPERTY:${library},LINK_LIBRARIES>, >\n")
    # The module's twins of the layers under it are held to their rows too.
    if(TARGET ${library}_pic)
      string(APPEND lines
        "${layer} ${library}_pic $<JOIN:$<TARGET_PROPERTY:${library}_pic,LINK_LIBRARIES>, >\n")
    endif()
  else()
    string(APPEND lines "${layer} -\n")
  endif()
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layer_libraries.txt CONTENT "${lines}")

# The link tests need GNU ld's --whole-archive and static libraries that
# list no other: GCC or Clang on Linux.
set(XOR_LAYER_LINKS OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND XOR_BUILD_TESTS)
  set(XOR_LAYER_LINKS ON)
endif()
if(NOT XOR_LAYER_LINKS)
  return()
endif()

# The layers `layer` may use, and theirs in turn, as the table says: what a
# whole library of that layer needs to link.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/design.md table_rows REGEX "^\\| `[a-z]+/` \\|")
set(XOR_LAYER_ROWS "")
foreach(row ${table_rows})
  string(REGEX MATCH "^\\| `([a-z]+)/`" found "${row}")
  set(layer ${CMAKE_MATCH_1})
  string(REGEX MATCH "\\|([^|]*)\\|[ ]*$" found "${row}")
  string(REGEX REPLACE "[` ]+" ";" uses "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM uses "" "nothing")
  set(XOR_LAYER_USES_${layer} ${uses})
endforeach()

function(xor_layer_closure layer out)
  set(all "")
  set(todo ${XOR_LAYER_USES_${layer}})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST all)
      list(APPEND all ${next})
      list(APPEND todo ${XOR_LAYER_USES_${next}})
    endif()
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

foreach(entry ${XOR_LAYER_LIBRARIES})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 layer)
  list(GET parts 1 library)
  if(NOT TARGET ${library})
    continue()
  endif()
  xor_layer_closure(${layer} uses)
  set(allowed "")
  foreach(used ${uses})
    foreach(other ${XOR_LAYER_LIBRARIES})
      if(other MATCHES "^${used}=(.*)$")
        set(used_library ${CMAKE_MATCH_1})
        # The module's layer links the twins of the layers under it.
        if(layer STREQUAL "python")
          set(used_library ${used_library}_pic)
        endif()
        list(APPEND allowed ${used_library})
      endif()
    endforeach()
  endforeach()
  # What the library links from outside the layers (threads, CLI11, SQLite)
  # it keeps; the layers it links are replaced by those the table allows.
  get_target_property(links ${library} LINK_LIBRARIES)
  set(outside "")
  foreach(link ${links})
    set(is_layer OFF)
    foreach(other ${XOR_LAYER_LIBRARIES})
      string(REGEX REPLACE "^.*=" "" other_library "${other}")
      if(link STREQUAL other_library OR link STREQUAL "${other_library}_pic")
        set(is_layer ON)
      endif()
    endforeach()
    if(NOT is_layer)
      list(APPEND outside ${link})
    endif()
  endforeach()
  add_executable(xor_link_${layer} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/layer_link.cpp)
  target_link_libraries(xor_link_${layer} PRIVATE
    "-Wl,--whole-archive" $<TARGET_FILE:${library}> "-Wl,--no-whole-archive"
    ${allowed} ${outside})
  add_dependencies(xor_link_${layer} ${library})
  # Every function exported, so that link-time optimisation keeps (and
  # links) those that nothing in the program calls.
  set_target_properties(xor_link_${layer} PROPERTIES ENABLE_EXPORTS ON)
endforeach()

# The proof that the link tests refuse a call up a layer: a library of the
# network layer that calls into text/, linked as network's is.
add_library(xor_link_upward_library STATIC EXCLUDE_FROM_ALL
  ${PROJECT_SOURCE_DIR}/tests/layer_link_upward.cpp)
target_link_libraries(xor_link_upward_library PRIVATE xor_flags)
add_executable(xor_link_upward EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/layer_link.cpp)
target_link_libraries(xor_link_upward PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:xor_link_upward_library> "-Wl,--no-whole-archive"
  xor_network)
add_dependencies(xor_link_upward xor_link_upward_library)
set_target_properties(xor_link_upward PROPERTIES ENABLE_EXPORTS ON)
