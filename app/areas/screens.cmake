# The shell's screens: the splash, the main menu, the terms and the image viewer.
add_library(app_screens
  ${CMAKE_CURRENT_LIST_DIR}/../Module/ImageViewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/DoctorFigure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/splashScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/MainScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/TncScene.cpp
)
target_link_libraries(app_screens PUBLIC app_core app_shell app_ui app_net platform)
list(APPEND CPR_APP_AREAS app_screens)
