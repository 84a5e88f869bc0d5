# The Emscripten build's settings; included by the top CMakeLists.txt when EMSCRIPTEN is set.
set(CPR_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(CPR_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Debian's header-only libraries, each staged alone: /usr/include/nlohmann and
# /usr/include/fast_float are linked into a folder of the build tree that is put on the path.
set(CPR_WEB_SYSTEM_HEADERS "/usr/include" CACHE PATH "Where Debian's header-only libraries are")
set(staged ${CMAKE_BINARY_DIR}/staged-include)
file(MAKE_DIRECTORY ${staged})
foreach(lib nlohmann fast_float)
  if(NOT EXISTS ${CPR_WEB_SYSTEM_HEADERS}/${lib})
    message(FATAL_ERROR "${CPR_WEB_SYSTEM_HEADERS}/${lib} is missing (scripts/web build installs it)")
  endif()
  file(CREATE_LINK ${CPR_WEB_SYSTEM_HEADERS}/${lib} ${staged}/${lib} SYMBOLIC)
endforeach()
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${staged})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)
# The web build runs on one thread: nothing to link for threads.
add_library(cpr_no_threads INTERFACE)
add_library(Threads::Threads ALIAS cpr_no_threads)
include_directories(SYSTEM ${staged})

# C++ exceptions stay on (the platform turns one escaping app code into the unhandled-error
# notice). WebAssembly's own exception handling, which Chromium, Firefox and Safari run, throws
# and catches inside the module: no JS trampoline around every call that may throw, so a
# smaller module and faster calls than Emscripten's JS-based handling.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# The phone downloads and compiles every byte before the first frame: optimised for size.
# The trainer's per-frame work is small beside the browser's drawing, and a scenario runs
# the same at -Oz as at -O3.
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Oz")

# The site's program: cpr-trainer.js and cpr-trainer.wasm, with the small text resources
# (settings, languages, the asset index) preloaded into /assets. Pictures and sounds are not
# in it: the page loads them by address when they are first used.
set(CPR_WEB_PRELOAD_DIR "" CACHE PATH "The text resources preloaded into /assets (scripts/web)")
function(cpr_web_site target)
  if(NOT CPR_WEB_PRELOAD_DIR)
    message(FATAL_ERROR "CPR_WEB_PRELOAD_DIR is not set (scripts/web build sets it)")
  endif()
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    -sENVIRONMENT=web,node
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString','stringToUTF8','lengthBytesUTF8','FS','addRunDependency','removeRunDependency']"
    "SHELL:--preload-file ${CPR_WEB_PRELOAD_DIR}@/assets")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CPR_WEB_PRELOAD_DIR}/index.json)
endfunction()
