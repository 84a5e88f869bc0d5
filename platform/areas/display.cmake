# The display kinds, touch and key input, the scene manager and the scripted run. Image sizes
# are read through SDL2_image, which needs no window.
add_library(platform_display
  ${CMAKE_CURRENT_LIST_DIR}/../src/display/DisplayObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/display/Input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../src/display/SceneManager.cpp
)
target_link_libraries(platform_display PUBLIC platform_core PRIVATE PkgConfig::SDL2)
list(APPEND CPR_PLATFORM_AREAS platform_display)

# The script runner sends suspend and resume through the system events of platform_net.
add_library(platform_script ${CMAKE_CURRENT_LIST_DIR}/../src/display/Script.cpp)
target_link_libraries(platform_script PUBLIC platform_display platform_net)
list(APPEND CPR_PLATFORM_AREAS platform_script)
