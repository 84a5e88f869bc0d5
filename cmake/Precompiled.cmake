# Precompiled headers (clang): the standard headers nearly every file includes, and GoogleTest
# for the test programs, are parsed once per build tree instead of once per file; that is about
# half of what compiling one of our files costs. A few holder targets build them, one for each
# set of outside libraries whose flags reach the compiler; every other target reuses its set's.
# Only the standard library and GoogleTest go in: a file still includes every header of ours it
# uses, and the gcc tree, built without them, shows a missing standard include.
#
# gcc is left out: with a precompiled header it no longer counts the standard headers' inlined
# code as system code and reports its false -Warray-bounds alarms, which -Werror turns into
# failures. With ccache, the launcher (top CMakeLists.txt) sets the sloppiness that precompiled
# headers need. -DCPR_PCH=OFF builds without them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(CPR_PCH "Precompile the standard headers and GoogleTest (clang)" ON)
else()
  set(CPR_PCH OFF)
endif()

set(cpr_pch_std_headers
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string>
  <string_view> <typeindex> <unordered_map> <unordered_set> <utility> <vector>)

# The outside libraries in `target`'s link closure whose flags reach its compiler (SDL's
# pkg-config, say, defines _DEFAULT_SOURCE, which changes what the C library's headers declare):
# targets whose outside flags are the same can share a precompiled header, others cannot.
# Sets `key` (the flags, and whether GoogleTest is among them) and `libs` (those libraries).
function(cpr_pch_flavour target key libs)
  set(queue ${target})
  set(seen "")
  set(flags "")
  set(found "")
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      get_target_property(defs ${t} INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(opts ${t} INTERFACE_COMPILE_OPTIONS)
      if(defs OR opts OR t MATCHES "^GTest::")
        list(APPEND found ${t})
        # A generator expression is left out of the key: nlohmann_json's all come to nothing
        # here, and a flag that did not would show as an invalid header (-Winvalid-pch).
        foreach(flag ${defs} ${opts})
          if(flag AND NOT flag MATCHES "^\\$<")
            list(APPEND flags ${flag})
          endif()
        endforeach()
        if(t MATCHES "^GTest::")
          list(APPEND flags "(GoogleTest)")
        endif()
      endif()
    endif()
    if(t STREQUAL target)
      get_target_property(links ${t} LINK_LIBRARIES)
    else()
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    endif()
    if(links)
      # What a static library links privately ($<LINK_ONLY:...>) brings no compile flags.
      list(FILTER links EXCLUDE REGEX "^\\$<")
      list(APPEND queue ${links})
    endif()
  endwhile()
  list(SORT flags)
  list(REMOVE_DUPLICATES flags)
  set(${key} "${flags}" PARENT_SCOPE)
  set(${libs} "${found}" PARENT_SCOPE)
endfunction()

# The holder of one flavour: an object library around one empty file that compiles nothing but
# the precompiled header, with the flavour's flags; GoogleTest's programs get GoogleTest in it.
function(cpr_pch_holder key libs out)
  string(SHA1 hash "${key}")
  string(SUBSTRING ${hash} 0 8 hash)
  set(name cpr_pch_${hash})
  if(NOT TARGET ${name})
    set(empty ${CMAKE_BINARY_DIR}/cpr-pch/${name}.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// Empty: the target only builds its precompiled header.\n")
    endif()
    add_library(${name} OBJECT ${empty})
    target_link_libraries(${name} PRIVATE ${libs})
    set(headers ${cpr_pch_std_headers})
    if(key MATCHES "\\(GoogleTest\\)")
      list(PREPEND headers <gtest/gtest.h> <random>)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
    # Without its time stamp the header's build is the same every time, which ccache needs.
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Every C++ target below `dir` that compiles something reuses its flavour's header.
function(cpr_pch_apply dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^cpr_pch_")
      continue()
    endif()
    cpr_pch_flavour(${target} key libs)
    cpr_pch_holder("${key}" "${libs}" holder)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    cpr_pch_apply(${subdir})
  endforeach()
endfunction()

# Called at the end of the top CMakeLists.txt, when every target exists.
function(cpr_precompile_headers)
  if(CPR_PCH)
    cpr_pch_apply(${CMAKE_SOURCE_DIR})
  endif()
endfunction()
