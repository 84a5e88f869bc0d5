// Base64 decoding and deciphering of any bytes: no crash and no overread; what decodes
// encodes back to what decodes the same, and what is enciphered deciphers to the same bytes, for
// the shipped cipher and for the key-wrap mode whose output outgrows its input most.
#include <cstdlib>
#include <string>

#include "FuzzSupport.hpp"
#include "platform/crypto/Crypto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz_support::text(data, size);
    if (std::optional<std::string> decoded = plat::base64Decode(bytes)) {
        // Unused bits before the padding may be set, so the text need not come back as it was.
        if (plat::base64Decode(plat::base64Encode(*decoded)) != decoded) std::abort();
    }
    if (plat::base64Decode(plat::base64Encode(bytes)) != std::string(bytes)) std::abort();

    static const std::string key = plat::sha256("9B1F6A2C5E07");
    static const std::optional<plat::Cipher> ciphers[] = {
        plat::Cipher::byName("aes-256-cbc"), plat::Cipher::byName("id-aes256-wrap-pad")};
    for (const std::optional<plat::Cipher>& cipher : ciphers) {
        if (!cipher) std::abort();
        cipher->decrypt(bytes, key);  // damaged or forged data: any answer but a crash
        if (bytes.empty()) continue;  // the key-wrap mode takes no empty text
        const std::optional<std::string> sealed = cipher->encrypt(bytes, key);
        if (!sealed || cipher->decrypt(*sealed, key) != std::string(bytes)) std::abort();
    }
    return 0;
}
