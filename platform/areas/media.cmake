# Texts and fonts, off-screen rendering with blur, sound channels, alerts, the web view and the
# small system indicators.
pkg_check_modules(MEDIA_DECODERS REQUIRED IMPORTED_TARGET libmpg123 sndfile libpng)

add_library(platform_media
  src/media/Text.cpp
  src/media/Snapshot.cpp
  src/media/Audio.cpp
  src/media/Alerts.cpp
  src/media/WebView.cpp
)
target_include_directories(platform_media PRIVATE src)
target_link_libraries(platform_media
  PUBLIC platform_core
  PRIVATE PkgConfig::SDL2 PkgConfig::FONTCONFIG PkgConfig::MEDIA_DECODERS)
list(APPEND CPR_PLATFORM_AREAS platform_media)
