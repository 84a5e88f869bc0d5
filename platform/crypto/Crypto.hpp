// Digest, Base64 and the symmetric cipher, on OpenSSL.
//
// sha256 gives the 32 raw bytes of the digest. base64Decode accepts only the standard
// alphabet with its padding (no line breaks) and answers nothing for anything else.
// A Cipher is one of OpenSSL's block or stream ciphers by name ("aes-256-cbc"); authenticated
// modes are not offered. encrypt draws a fresh random initialisation vector for every call and
// puts it in front of the ciphertext (PKCS#7 padding); decrypt expects that layout and answers
// nothing for damaged data or a wrong key. The key material must hold at least the cipher's
// key length in bytes; longer material is cut to that length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

constexpr std::size_t kSha256Length = 32;  // bytes

std::string sha256(std::string_view data);
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

class Cipher {
  public:
    // Nothing when OpenSSL offers no usable cipher of that name.
    static std::optional<Cipher> byName(std::string_view name);

    const std::string& name() const { return name_; }
    std::size_t keyLength() const;
    std::size_t ivLength() const;

    std::optional<std::string> encrypt(std::string_view plain, std::string_view key) const;
    std::optional<std::string> decrypt(std::string_view data, std::string_view key) const;

  private:
    Cipher(const void* evp, std::string name) : evp_(evp), name_(std::move(name)) {}

    const void* evp_;  // const EVP_CIPHER*, owned by OpenSSL
    std::string name_;
};

}  // namespace plat
