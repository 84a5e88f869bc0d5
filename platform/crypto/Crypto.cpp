/*
 * Computes digests, converts Base64 and runs named ciphers by handing the work to OpenSSL. Both
 * directions of a Cipher go through runCipher: encrypt draws an initialisation vector and puts it
 * in front of the result, while decrypt cuts the same number of bytes off the front and passes
 * them back in. A failure travels up to the caller as an empty optional, without a reason. Each
 * run makes and frees its own context, so nothing carries over from one call to the next.
 */
#include "platform/crypto/Crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <limits>
#include <memory>
#include <vector>

namespace plat {

namespace {

// Cipher keeps its pointer as const void*, so this cast is right only while byName stores nothing
// but an EVP_CIPHER there.
const EVP_CIPHER* evp(const void* p) {
    return static_cast<const EVP_CIPHER*>(p);
}

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The most that one whole run over `length` bytes can produce: the input and a block of
// padding, and in the key-wrap modes up to 7 bytes of padding and the 8-byte integrity value
// besides (which is more than one of their 8-byte blocks).
std::size_t outputRoom(const EVP_CIPHER* cipher, std::size_t length) {
    // With aes-256-cbc, 20 bytes of input get 20 + 16 = 36 bytes of room, of which the padded text
    // fills 32.
    std::size_t room = length + static_cast<std::size_t>(EVP_CIPHER_block_size(cipher));
    if (EVP_CIPHER_mode(cipher) == EVP_CIPH_WRAP_MODE) room += 16;
    return room;
}

// Runs one whole encryption or decryption; nothing on any failure (bad padding included).
std::optional<std::string> runCipher(const EVP_CIPHER* cipher, bool encrypting,
                                     std::string_view key, std::string_view iv,
                                     std::string_view input) {
    Context ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    // OpenSSL is given no key length here and reads as many bytes as the cipher needs, so callers
    // check and cut the key first.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, bytes(key), iv.empty() ? nullptr : bytes(iv),
                          encrypting ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // OpenSSL counts in int; half its range leaves room for the padding and for the sum of written
    // and last.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) / 2) {
        return std::nullopt;
    }
    std::string out(outputRoom(cipher, input.size()), '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), dst, &written, bytes(input), static_cast<int>(input.size())) !=
        1) {
        return std::nullopt;
    }
    int last = 0;
    // The final call writes behind what the update wrote, so the update's count must be added to
    // the pointer.
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

std::string sha256(std::string_view data) {
    std::string digest(kSha256Length, '\0');
    SHA256(bytes(data), data.size(), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string base64Encode(std::string_view data) {
    // Every 3 bytes begun become 4 characters, and EVP_EncodeBlock adds a NUL: 5 bytes need 4 * 2
    // + 1 = 9.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(data),
                            static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // EVP_DecodeBlock skips blanks and does not report padding, so the form is checked here.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(text[i])) return std::nullopt;
    }
    if (text.empty()) return std::string();
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(text),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The count includes the zero bytes that stand for padding: "QQ==" gives 3, and taking off 2
    // leaves the 1 real byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

std::optional<Cipher> Cipher::byName(std::string_view name) {
    const EVP_CIPHER* cipher = EVP_get_cipherbyname(std::string(name).c_str());
    if (!cipher) return std::nullopt;
    // Authenticated modes produce a tag, for which the layout of vector and ciphertext has no
    // place.
    if (EVP_CIPHER_flags(cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) return std::nullopt;
    return Cipher(cipher, std::string(name));
}

std::size_t Cipher::keyLength() const {
    return static_cast<std::size_t>(EVP_CIPHER_key_length(evp(evp_)));
}

std::size_t Cipher::ivLength() const {
    return static_cast<std::size_t>(EVP_CIPHER_iv_length(evp(evp_)));
}

std::optional<std::string> Cipher::encrypt(std::string_view plain, std::string_view key) const {
    if (key.size() < keyLength()) return std::nullopt;
    std::string iv(ivLength(), '\0');
    if (!iv.empty() &&
        RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(iv.size())) != 1) {
        return std::nullopt;
    }
    auto body = runCipher(evp(evp_), true, key.substr(0, keyLength()), iv, plain);
    if (!body) return std::nullopt;
    return iv + *body;
}

std::optional<std::string> Cipher::decrypt(std::string_view data, std::string_view key) const {
    // Data shorter than the vector would make the second substr throw; data of exactly that length
    // goes on with an empty body.
    if (key.size() < keyLength() || data.size() < ivLength()) return std::nullopt;
    std::string_view iv = data.substr(0, ivLength());
    return runCipher(evp(evp_), false, key.substr(0, keyLength()), iv, data.substr(ivLength()));
}

}  // namespace plat
