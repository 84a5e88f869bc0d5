// The save-data store: one record (a table) per file, as JSON text, enciphered whenever a key
// is in force and the cipher plug-in is present.
//
// File forms: plain JSON (begins with "{" or "["), or Base64 of IV + AES ciphertext of the
// JSON text, keyed by SHA-256 of the key text. Reading decides the form by the first character.
// A plain file read while a key enciphers is rewritten enciphered; an enciphered file read
// while the no-encryption flag is set is rewritten plain. Every write replaces the file
// atomically, so an interrupted write leaves the previous file whole; the temporary files
// that such writes leave behind are removed when the store starts.
//
// A cipher name is taken only when a trial encryption under the store's key material round
// trips; a configured one that does not is refused at start like an unknown name.
//
// A key argument given (the empty text included) overrides the current key; an absent one
// leaves the current key in force. Failures are result values (app/core/Result.hpp): load
// answers NotFound for a file that cannot be opened and Invalid for one that yields no record;
// save and remove say why they did not write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/App.hpp"
#include "app/core/Result.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Value.hpp"
#include "platform/crypto/Crypto.hpp"

namespace cpr {

constexpr const char* kDefaultCipherName = "aes-256-cbc";
constexpr double kEncryptionSwitchWindow = 200.0;  // ms between the two calls of the switch

class SaveData {
  public:
    static constexpr const char* kModuleName = "System/SaveData";
    using Key = std::optional<std::string>;

    using LoadResult = Result<plat::Value>;  // the record, a table

    explicit SaveData(App& app);
    ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    Result<void> save(std::string_view name, plat::Directory base, const plat::Value& record,
                      const Key& key = std::nullopt);
    Result<void> save(std::string_view name, const plat::Value& record,
                      const Key& key = std::nullopt) {
        return save(name, plat::Directory::Document, record, key);
    }
    LoadResult load(std::string_view name, plat::Directory base = plat::Directory::Document,
                    const Key& key = std::nullopt);
    // Removes the file; WriteFailed, with the system's message, when it cannot be removed.
    Result<void> remove(std::string_view name, plat::Directory base = plat::Directory::Document);

    bool canEncrypt() const { return cipherAvailable_; }
    // Refused without the cipher plug-in; NotFound for a cipher name the store cannot use.
    Result<void> setCurEncryption(const Key& key, const Key& cipherName = std::nullopt);
    // Two calls within kEncryptionSwitchWindow carrying the same flag set the no-encryption
    // flag to it; a call with the other flag only disarms the switch.
    void forceSetNoEncryptionFlag(bool flag);

    bool noEncryption() const { return noEncryption_; }
    const Key& currentKey() const { return currentKey_; }
    const Key& currentCipherName() const { return cipherName_; }

  private:
    const std::string& effectiveKey(const Key& key) const;
    bool enciphers(const std::string& key, bool forced) const;
    std::optional<std::string> encode(const plat::Value& record, const std::string& key) const;
    std::optional<plat::Value> decipher(std::string_view content, const std::string& key) const;
    bool useCipher(const std::string& name);
    void cancelSwitchTimer();

    plat::Files& files_;
    plat::EventLoop& loop_;
    bool cipherAvailable_ = false;
    Key cipherName_;
    std::optional<plat::Cipher> cipher_;
    Key currentKey_;
    bool noEncryption_ = false;
    std::optional<bool> pendingSwitch_;
    std::optional<plat::TimerId> switchTimer_;
};

}  // namespace cpr
