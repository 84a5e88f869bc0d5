# The desktop window on SDL2: the renderer (also off screen, for screenshots), input, the
# SDL2_mixer sound driver, the alert card, the web-view panel and the --motion feed. Included
# after the other platform areas, whose kinds and services it draws and drives.
add_library(platform_sdl
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/SdlBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/Compositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/DrawKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/MixerAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/PlatformViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/EventTranslator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/MotionFeed.cpp
)
target_link_libraries(platform_sdl PUBLIC platform_core ${CPR_PLATFORM_AREAS} PkgConfig::SDL2)
list(APPEND CPR_PLATFORM_AREAS platform_sdl)
# The compositor's loops are the software renderer's hot path; they vectorise at -O3.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/../backends/sdl/Compositor.cpp
  PROPERTIES COMPILE_OPTIONS "-O3")
