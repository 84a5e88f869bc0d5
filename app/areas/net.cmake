# Localisation, the request handlers, the data API's request lists, push messages and the
# error reports.
add_library(app_net
  ${CMAKE_CURRENT_LIST_DIR}/../System/Localization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Network/NetworkHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Network/SimulatedNetworkHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Network/HandleForPush.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../NetworkFunction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../System/ErrorReport.cpp
)
target_link_libraries(app_net PUBLIC app_core)
# The probe and the store live in the measurement area.
if(TARGET app_measure)
  target_link_libraries(app_net PUBLIC app_measure)
endif()
list(APPEND CPR_APP_AREAS app_net)
