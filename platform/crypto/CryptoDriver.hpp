// What the digest, Base64 and the cipher ask of the system: OpenSSL on the desktop, the
// page's audited JS library in the browser. Crypto.cpp keeps what every build shares (the
// strict Base64 form, the IV in front of the ciphertext, the key cut to the key length), so
// the stored layout is one and a save moves between the builds unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class CryptoDriver {
  public:
    static constexpr const char* kDriverName = "CryptoDriver";

    // A cipher the system offers; `handle` is the driver's own and outlives the program.
    struct CipherInfo {
        const void* handle = nullptr;
        std::size_t keyLength = 0;  // bytes
        std::size_t ivLength = 0;   // bytes
    };

    virtual ~CryptoDriver() = default;
    // The 32 raw bytes.
    virtual std::string sha256(std::string_view data) = 0;
    virtual std::string base64Encode(std::string_view bytes) = 0;
    // `text` is already known to be the standard alphabet with `padding` "=" at its end,
    // and not empty.
    virtual std::optional<std::string> base64Decode(std::string_view text, std::size_t padding) = 0;
    // By OpenSSL's names ("aes-256-cbc"), without the authenticated modes.
    virtual std::optional<CipherInfo> cipher(std::string_view name) = 0;
    // Fills `out` with fresh random bytes; false when the system has none to give.
    virtual bool randomBytes(std::string& out) = 0;
    // One whole encryption or decryption with a key of exactly the key length; nothing on any
    // failure (bad padding included).
    virtual std::optional<std::string> run(const CipherInfo& cipher, bool encrypting,
                                           std::string_view key, std::string_view iv,
                                           std::string_view input) = 0;
};

}  // namespace plat
