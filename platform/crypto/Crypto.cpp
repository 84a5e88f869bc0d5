/*
 * Puts the checks and the stored layout shared by the builds around the system's crypto, which the
 * CryptoDriver carries out. Base64 text is vetted here before the driver sees it. byName keeps the
 * driver's description of a cipher, and encrypt and decrypt hand it back to run with the key cut
 * to length.
 */
#include "platform/crypto/Crypto.hpp"

#include "platform/core/Drivers.hpp"

namespace plat {

namespace {

CryptoDriver& crypto() {
    return driver<CryptoDriver>();
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string sha256(std::string_view data) {
    return crypto().sha256(data);
}

std::string base64Encode(std::string_view data) {
    return crypto().base64Encode(data);
}

std::optional<std::string> base64Decode(std::string_view text) {
    // The systems' decoders forgive blanks and missing padding; the stored form does not.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a multiple of 4 here, so non-empty text makes size() - 2 a valid index. "TQ=="
    // gives 2 and "TWE=" gives 1; "T===" gives 2 and fails in the loop.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(text[i])) return std::nullopt;
    }
    if (text.empty()) return std::string();
    return crypto().base64Decode(text, padding);
}

std::optional<Cipher> Cipher::byName(std::string_view name) {
    std::optional<CryptoDriver::CipherInfo> info = crypto().cipher(name);
    if (!info) return std::nullopt;
    return Cipher(*info, std::string(name));
}

std::optional<std::string> Cipher::encrypt(std::string_view plain, std::string_view key) const {
    if (key.size() < keyLength()) return std::nullopt;
    std::string iv(ivLength(), '\0');
    // A cipher with an IV length of 0 skips the draw. A failed draw ends the call, so the
    // zero-filled buffer is not used as an IV.
    if (!iv.empty() && !crypto().randomBytes(iv)) return std::nullopt;
    auto body = crypto().run(info_, true, key.substr(0, keyLength()), iv, plain);
    if (!body) return std::nullopt;
    return iv + *body;
}

std::optional<std::string> Cipher::decrypt(std::string_view data, std::string_view key) const {
    if (key.size() < keyLength() || data.size() < ivLength()) return std::nullopt;
    std::string_view iv = data.substr(0, ivLength());
    return crypto().run(info_, false, key.substr(0, keyLength()), iv, data.substr(ivLength()));
}

}  // namespace plat
