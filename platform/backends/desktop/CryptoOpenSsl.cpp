// Digest, Base64 and the ciphers on the desktop: OpenSSL.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <limits>
#include <memory>

#include "platform/backends/desktop/DesktopDriverSet.hpp"
#include "platform/crypto/Crypto.hpp"

namespace plat::desktop {

namespace {

// CipherInfo carries the cipher as an untyped handle; cipher() below puts an EVP_CIPHER there and
// run() takes it back, so the handle must come from this driver.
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

// The most that one whole run over `length` bytes can produce: the input and a block of
// padding, and in the key-wrap modes up to 7 bytes of padding and the 8-byte integrity value
// besides (which is more than one of their 8-byte blocks).
std::size_t outputRoom(const EVP_CIPHER* cipher, std::size_t length) {
    // For example, 20 bytes through a cipher with 16-byte blocks get 36 bytes of room, and padding
    // fills 32 of them.
    std::size_t room = length + static_cast<std::size_t>(EVP_CIPHER_block_size(cipher));
    if (EVP_CIPHER_mode(cipher) == EVP_CIPH_WRAP_MODE) room += 16;
    return room;
}

// Holds no state: each run makes its own context, so one instance serves all callers.
class OpenSsl : public CryptoDriver {
  public:
    std::string sha256(std::string_view data) override {
        // SHA256 writes its 32 bytes straight into the string, which must have its full length
        // beforehand.
        std::string digest(kSha256Length, '\0');
        SHA256(bytes(data), data.size(), reinterpret_cast<unsigned char*>(digest.data()));
        return digest;
    }

    std::string base64Encode(std::string_view data) override {
        // Four characters for every 3 bytes begun, and one more for the NUL that EVP_EncodeBlock
        // appends. Four input bytes need 4 * 2 + 1 = 9; it returns 8, and the resize drops the
        // NUL.
        std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(data),
                                static_cast<int>(data.size()));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    // EVP_DecodeBlock does not report the padding: its zero bytes are cut here.
    std::optional<std::string> base64Decode(std::string_view text, std::size_t padding) override {
        // Every 4 characters decode to 3 bytes, padding included: "TQ==" gives 3 bytes, and with
        // `padding` 2 only the first is kept. The caller counts the padding.
        std::string out(text.size() / 4 * 3, '\0');
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes(text),
                                static_cast<int>(text.size()));
        if (n < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(n) - padding);
        return out;
    }

    std::optional<CipherInfo> cipher(std::string_view name) override {
        // Copied into a std::string because a string_view need not end in the NUL that OpenSSL
        // expects.
        const EVP_CIPHER* cipher = EVP_get_cipherbyname(std::string(name).c_str());
        if (!cipher) return std::nullopt;
        // AEAD ciphers count as unknown, since run() has no parameter for their authentication
        // tag.
        if (EVP_CIPHER_flags(cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) return std::nullopt;
        return CipherInfo{cipher, static_cast<std::size_t>(EVP_CIPHER_key_length(cipher)),
                          static_cast<std::size_t>(EVP_CIPHER_iv_length(cipher))};
    }

    // Fills `out` at the size the caller gave it.
    bool randomBytes(std::string& out) override {
        return RAND_bytes(reinterpret_cast<unsigned char*>(out.data()),
                          static_cast<int>(out.size())) == 1;
    }

    std::optional<std::string> run(const CipherInfo& info, bool encrypting, std::string_view key,
                                   std::string_view iv, std::string_view input) override {
        const EVP_CIPHER* cipher = evp(info.handle);
        Context ctx(EVP_CIPHER_CTX_new());
        if (!ctx) return std::nullopt;
        // OpenSSL gets only pointers here, so `key` and `iv` must have the lengths that cipher()
        // reported. An empty iv is passed as null, for modes that use none.
        if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, bytes(key),
                              iv.empty() ? nullptr : bytes(iv), encrypting ? 1 : 0) != 1) {
            return std::nullopt;
        }
        // OpenSSL counts in int; half its range leaves room for the padding and for the sum
        // `written + last`.
        if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) / 2) {
            return std::nullopt;
        }
        std::string out(outputRoom(cipher, input.size()), '\0');
        auto* dst = reinterpret_cast<unsigned char*>(out.data());
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), dst, &written, bytes(input),
                             static_cast<int>(input.size())) != 1) {
            return std::nullopt;
        }
        int last = 0;
        // The final step writes after what the update wrote. Encrypting 16 bytes in padded AES-CBC
        // gives 16 and then 16 more; when decrypting, bad padding fails here.
        if (EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1) return std::nullopt;
        out.resize(static_cast<std::size_t>(written + last));
        return out;
    }
};

}  // namespace

CryptoDriver& crypto() {
    static OpenSsl openSsl;
    return openSsl;
}

}  // namespace plat::desktop
