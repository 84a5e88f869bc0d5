# The CPR meter's screens: measuring and result.
add_library(app_meter
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/CPRStartScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/CPRResultScene.cpp
)
target_link_libraries(app_meter PUBLIC app_core app_measure app_ui app_shell app_net)
list(APPEND CPR_APP_AREAS app_meter)
