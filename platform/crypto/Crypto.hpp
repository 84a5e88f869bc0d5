// Digest, Base64 and the symmetric cipher, on the system's crypto (CryptoDriver.hpp).
//
// sha256 gives the 32 raw bytes of the digest. base64Decode accepts only the standard
// alphabet with its padding (no line breaks) and answers nothing for anything else.
// A Cipher is one of the system's block or stream ciphers by OpenSSL's name ("aes-256-cbc");
// authenticated modes are not offered. encrypt draws a fresh random initialisation vector for every
// call and puts it in front of the ciphertext (PKCS#7 padding); decrypt expects that layout and
// answers nothing for damaged data or a wrong key. The key material must hold at least the cipher's
// key length in bytes; longer material is cut to that length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/crypto/CryptoDriver.hpp"

namespace plat {

constexpr std::size_t kSha256Length = 32;  // bytes

std::string sha256(std::string_view data);
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

class Cipher {
  public:
    // Nothing when the system offers no usable cipher of that name.
    static std::optional<Cipher> byName(std::string_view name);

    const std::string& name() const { return name_; }
    std::size_t keyLength() const { return info_.keyLength; }
    std::size_t ivLength() const { return info_.ivLength; }

    std::optional<std::string> encrypt(std::string_view plain, std::string_view key) const;
    std::optional<std::string> decrypt(std::string_view data, std::string_view key) const;

  private:
    Cipher(CryptoDriver::CipherInfo info, std::string name) : info_(info), name_(std::move(name)) {}

    CryptoDriver::CipherInfo info_;
    std::string name_;
};

}  // namespace plat
