# The scene frame: display layers, the key dispatcher, the scene path and `add`.
add_library(app_shell
  ${CMAKE_CURRENT_LIST_DIR}/../System/SystemLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../System/HardwareButtonHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../SceneInfoFile/SceneFooterFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Modules/SceneHandler.cpp
)
target_link_libraries(app_shell PUBLIC app_core platform_display platform_script)
list(APPEND CPR_APP_AREAS app_shell)
