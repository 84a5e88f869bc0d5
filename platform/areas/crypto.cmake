# Digest, Base64 and the cipher, on OpenSSL.
add_library(platform_crypto ${CMAKE_CURRENT_LIST_DIR}/../src/crypto/Crypto.cpp)
target_include_directories(platform_crypto PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../include)
target_link_libraries(platform_crypto PUBLIC OpenSSL::Crypto)
list(APPEND CPR_PLATFORM_AREAS platform_crypto)
