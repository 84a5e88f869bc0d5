// Digest, Base64 and the cipher in the browser: the page's audited JS library does the work
// (HOST.md, "Files, cipher, digest, Base64"); the layout of the data is the desktop's, so a
// save moves between the two unchanged.
#include <emscripten.h>

#include <cctype>

#include "platform/crypto/Crypto.hpp"

namespace plat {

namespace {

// clang-format off
EM_JS(void, hostSha256, (const char* data, int length, char* out), {
    cprHost.sha256(data, length, out);
});
// stringToUTF8 also writes a closing NUL, so out must hold one byte more than the returned length.
// Base64 text is ASCII, which makes its characters and bytes the same count.
EM_JS(int, hostBase64Encode, (const char* data, int length, char* out), {
    const text = cprHost.base64Encode(data, length);
    stringToUTF8(text, out, text.length + 1);
    return text.length;
});
// UTF8ToString reads up to a NUL, so the text must be terminated; no length is passed.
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
// Cipher objects point into this table, which works because it lasts as long as the program. Names
// must be lower case, as sameName lowers only the caller's side.
constexpr CipherKind kKinds[] = {
    {"aes-128-cbc", 16},
    {"aes-192-cbc", 24},
    {"aes-256-cbc", 32},
};

// Valid only for the pointers that byName stores, which are addresses of kKinds entries.
const CipherKind& kindOf(const void* p) {
    return *static_cast<const CipherKind*>(p);
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// Compares without regard to case: "AES-256-CBC" matches "aes-256-cbc".
bool sameName(std::string_view a, const char* b) {
    std::string_view other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for most negative values, which a plain char can have, hence the
        // cast.
        if (std::tolower(static_cast<unsigned char>(a[i])) != other[i]) return false;
    }
    return true;
}

}  // namespace

std::string sha256(std::string_view data) {
    std::string digest(kSha256Length, '\0');
    hostSha256(data.data(), static_cast<int>(data.size()), digest.data());
    return digest;
}

std::string base64Encode(std::string_view data) {
    // Room for the text and the NUL that hostBase64Encode writes: 5 bytes need 4 * 2 + 1 = 9.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = hostBase64Encode(data.data(), static_cast<int>(data.size()), out.data());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // atob forgives blanks and missing padding; the desktop does not, so neither does this.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Char(text[i])) return std::nullopt;
    }
    if (text.empty()) return std::string();
    // A view need not end in a NUL, which hostBase64Decode relies on, so the text is copied.
    std::string input(text);
    std::string out(text.size() / 4 * 3, '\0');
    int n = hostBase64Decode(input.c_str(), out.data());
    if (n < 0) return std::nullopt;
    // The host's count is used as it is; padding serves only the check of the alphabet above.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<Cipher> Cipher::byName(std::string_view name) {
    for (const CipherKind& kind : kKinds) {
        if (sameName(name, kind.name)) return Cipher(&kind, std::string(name));
    }
    return std::nullopt;
}

std::size_t Cipher::keyLength() const {
    return kindOf(evp_).keyLength;
}

std::size_t Cipher::ivLength() const {
    return kBlock;
}

std::optional<std::string> Cipher::encrypt(std::string_view plain, std::string_view key) const {
    if (key.size() < keyLength()) return std::nullopt;
    std::string iv(kBlock, '\0');
    hostRandomBytes(iv.data(), static_cast<int>(iv.size()));
    // Room for the vector, the text and up to one block of padding: 20 bytes of text get 52, of
    // which 16 + 32 = 48 are used.
    std::string out(kBlock + plain.size() + kBlock, '\0');
    int n = hostAesCbcEncrypt(key.data(), static_cast<int>(keyLength()), iv.data(), plain.data(),
                              static_cast<int>(plain.size()), out.data() + kBlock);
    if (n < 0) return std::nullopt;
    // The ciphertext was written behind the first block, which now takes the vector so that
    // decrypt finds it in front.
    out.replace(0, kBlock, iv);
    out.resize(kBlock + static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> Cipher::decrypt(std::string_view data, std::string_view key) const {
    if (key.size() < keyLength() || data.size() < ivLength()) return std::nullopt;
    std::string_view body = data.substr(kBlock);
    // Padded CBC output is a whole number of blocks and at least one, even for empty text, so
    // other lengths are refused before the host is called.
    if (body.empty() || body.size() % kBlock != 0) return std::nullopt;
    std::string out(body.size(), '\0');
    // The data begins with the vector, so its own pointer is passed for it, while body starts
    // kBlock bytes on.
    int n = hostAesCbcDecrypt(key.data(), static_cast<int>(keyLength()), data.data(), body.data(),
                              static_cast<int>(body.size()), out.data());
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace plat
