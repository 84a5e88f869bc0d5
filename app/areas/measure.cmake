# Compression measurement (signal chain, recorded sequence, analyser, result figures,
# recordings of sensor apps), the save-data store and the optional-module probe.
add_library(app_measure
  ${CMAKE_CURRENT_LIST_DIR}/../ProjectObject/CPRDetect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ProjectObject/SimData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ProjectObject/CPRDataHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ProjectObject/CPRResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ProjectObject/Recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../System/SaveData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Utility/ModuleUtility.cpp
)
target_link_libraries(app_measure PUBLIC app_core platform_crypto)
list(APPEND CPR_APP_AREAS app_measure)
