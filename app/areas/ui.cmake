# Shared display helpers (glowing texts, background music, image loaders) and the image button.
add_library(app_ui
  ${CMAKE_CURRENT_LIST_DIR}/../Global/GlobalFunction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Utility/DisplayUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../KivModule/KivSolanButtonObject.cpp
)
target_link_libraries(app_ui PUBLIC app_core app_net)
list(APPEND CPR_APP_AREAS app_ui)
