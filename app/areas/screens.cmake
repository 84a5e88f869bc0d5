# The shell's screens: start-up, splash, main menu, terms, and the image viewer.
add_library(app_screens
  ${CMAKE_CURRENT_SOURCE_DIR}/Module/ImageViewer.cpp
)
target_include_directories(app_screens PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(app_screens PUBLIC app_core platform)
list(APPEND CPR_APP_AREAS app_screens)
