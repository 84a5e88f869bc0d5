# HTTP on libcurl's multi interface, the app's life notices, the unhandled-error notice, the
# time of day and the random source.
add_library(platform_net
  ${CMAKE_CURRENT_LIST_DIR}/../src/http/Http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/http/SystemEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/http/UnhandledError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/http/WallClock.cpp
)
target_link_libraries(platform_net PUBLIC platform_core CURL::libcurl)
# Function names in stack traces of unhandled errors.
target_link_options(platform_net INTERFACE -rdynamic)
list(APPEND CPR_PLATFORM_AREAS platform_net)
