// Digest, Base64 and the cipher in the browser: the page's audited JS library does the work
// (HOST.md, "Files, cipher, digest, Base64"); the layout of the data is the desktop's, so a
// save moves between the two unchanged.
#include <emscripten.h>

#include <cctype>

#include "platform/backends/web/WebDriverSet.hpp"
#include "platform/crypto/Crypto.hpp"

namespace plat::web {

namespace {

// clang-format off
EM_JS(void, hostSha256, (const char* data, int length, char* out), {
    cprHost.sha256(data, length, out);
});
// Base64 is plain ASCII, so the string's length is also its byte count; the extra one is for the
// terminating zero that stringToUTF8 writes.
EM_JS(int, hostBase64Encode, (const char* data, int length, char* out), {
    const text = cprHost.base64Encode(data, length);
    stringToUTF8(text, out, text.length + 1);
    return text.length;
});
EM_JS(int, hostBase64Decode, (const char* text, char* out), {
    return cprHost.base64Decode(UTF8ToString(text), out);
});
EM_JS(void, hostRandomBytes, (char* out, int length), {
    cprHost.randomBytes(out, length);
});
EM_JS(int, hostAesCbcEncrypt, (const char* key, int keyLength, const char* iv, const char* plain,
                               int plainLength, char* out), {
    return cprHost.aesCbcEncrypt(key, keyLength, iv, plain, plainLength, out);
});
EM_JS(int, hostAesCbcDecrypt, (const char* key, int keyLength, const char* iv, const char* data,
                               int dataLength, char* out), {
    return cprHost.aesCbcDecrypt(key, keyLength, iv, data, dataLength, out);
});
// clang-format on

constexpr std::size_t kBlock = 16;  // AES block and IV, bytes

// The ciphers the browser build offers: AES in CBC mode, by OpenSSL's names.
struct CipherKind {
    const char* name;
    std::size_t keyLength;
};
// Key lengths are in bytes: 16, 24 and 32 for 128, 192 and 256 bits.
constexpr CipherKind kKinds[] = {
    {"aes-128-cbc", 16},
    {"aes-192-cbc", 24},
    {"aes-256-cbc", 32},
};

// Only the first name is lowered, so the second must already be in lower case, as the names in
// kKinds are.
bool sameName(std::string_view a, const char* b) {
    std::string_view other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != other[i]) return false;
    }
    return true;
}

// The page writes straight into the memory it is pointed at and is not told its size, so each
// method sizes its string before the call and, where the length varies, cuts it to the count
// returned.
class PageCrypto : public CryptoDriver {
  public:
    std::string sha256(std::string_view data) override {
        std::string digest(kSha256Length, '\0');
        hostSha256(data.data(), static_cast<int>(data.size()), digest.data());
        return digest;
    }

    std::string base64Encode(std::string_view data) override {
        // Four characters for each started group of three bytes, plus the terminating zero: 4
        // bytes make 2 groups, so 9 bytes are reserved and the resize below leaves 8.
        std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
        int n = hostBase64Encode(data.data(), static_cast<int>(data.size()), out.data());
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    std::optional<std::string> base64Decode(std::string_view text, std::size_t) override {
        // The copy supplies the terminating zero that UTF8ToString reads up to; a string_view need
        // not have one.
        std::string input(text);
        std::string out(text.size() / 4 * 3, '\0');
        int n = hostBase64Decode(input.c_str(), out.data());
        if (n < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    std::optional<CipherInfo> cipher(std::string_view name) override {
        for (const CipherKind& kind : kKinds) {
            // The pointer into kKinds stays valid because the table lives as long as the program.
            if (sameName(name, kind.name)) return CipherInfo{&kind, kind.keyLength, kBlock};
        }
        return std::nullopt;
    }

    bool randomBytes(std::string& out) override {
        // Fills the string at its present size, so the caller sets the length beforehand; an empty
        // string stays empty.
        hostRandomBytes(out.data(), static_cast<int>(out.size()));
        return true;
    }

    // The key must hold info.keyLength bytes and the IV one block, since their own sizes are not
    // passed on to the page.
    std::optional<std::string> run(const CipherInfo& info, bool encrypting, std::string_view key,
                                   std::string_view iv, std::string_view input) override {
        const int keyLength = static_cast<int>(info.keyLength);
        if (encrypting) {
            // One spare block leaves room for padding: a 16-byte input gets a 32-byte buffer.
            std::string out(input.size() + kBlock, '\0');
            int n = hostAesCbcEncrypt(key.data(), keyLength, iv.data(), input.data(),
                                      static_cast<int>(input.size()), out.data());
            if (n < 0) return std::nullopt;
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
        // CBC ciphertext comes in whole blocks, so an empty input or one of, say, 20 bytes is
        // refused before the page is asked.
        if (input.empty() || input.size() % kBlock != 0) return std::nullopt;
        std::string out(input.size(), '\0');
        int n = hostAesCbcDecrypt(key.data(), keyLength, iv.data(), input.data(),
                                  static_cast<int>(input.size()), out.data());
        if (n < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
};

}  // namespace

CryptoDriver& crypto() {
    // Built at the first call and shared by all callers; it holds no state between calls.
    static PageCrypto pageCrypto;
    return pageCrypto;
}

}  // namespace plat::web
