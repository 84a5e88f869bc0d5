# The multiple-choice quest: the question bank and renderer, the quest, pass and review scenes.
add_library(app_quest
  ${CMAKE_CURRENT_LIST_DIR}/../Modules/QuestionDetails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/CPRQuestionScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/showPassScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Scene/ReviewAnswerScene.cpp
)
target_link_libraries(app_quest PUBLIC app_core app_ui app_net app_shell)
list(APPEND CPR_APP_AREAS app_quest)
