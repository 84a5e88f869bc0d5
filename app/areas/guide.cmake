# The teaching guide: the step table, the step player and the guide scene.
add_library(app_guide
  ${CMAKE_CURRENT_LIST_DIR}/../Modules/GuideDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/CPRGuideSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/CPRGuideScene.cpp
)
target_link_libraries(app_guide PUBLIC app_core app_ui app_shell app_net)
list(APPEND CPR_APP_AREAS app_guide)
