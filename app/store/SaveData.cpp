/*
 * Stores records as JSON files and enciphers them when a key, a working cipher and the
 * no-encryption flag allow it. Both directions first settle the key through effectiveKey, then ask
 * enciphers() which form applies; save encodes and writes, while load detects the form, decodes it
 * and may call save to convert the file. The constructor picks the starting key and cipher from
 * the settings, and setCurEncryption can change them later.
 */
#include "app/store/SaveData.hpp"

#include <filesystem>

#include "app/core/Debug.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/store/ModuleUtility.hpp"

namespace cpr {

namespace {

// The deployment configuration supplies the fallback key beside the settings; no key is
// built into the code.
constexpr const char* kFallbackKeySetting = "SAVE_DATA_FALLBACK_KEY";

// Neither "{" nor "[" is in the Base64 alphabet, so the first character separates the two file
// forms. Empty content, or JSON with leading white space, does not count as plain.
bool looksPlain(std::string_view content) {
    return !content.empty() && (content.front() == '{' || content.front() == '[');
}

const std::string kNoKey;

// A cipher is usable when it round-trips texts of every short length (a record is at least
// "{}") under key material of the digest's length. Legacy ciphers that the library names but
// does not run, key-wrap modes that take only whole 8-byte blocks and XTS (which wants longer
// keys, or at least a block of text) fail here rather than at every save.
bool roundTrips(const plat::Cipher& cipher) {
    const std::string key = plat::sha256("trial");
    std::string text;
    // Lengths 1 to 48 span three 16-byte AES blocks, covering the exact multiples as well as every
    // length between them.
    for (int length = 1; length <= 48; ++length) {
        text += static_cast<char>('a' + length % 26);
        std::optional<std::string> sealed = cipher.encrypt(text, key);
        if (!sealed) return false;
        std::optional<std::string> opened = cipher.decrypt(*sealed, key);
        if (!opened || *opened != text) return false;
    }
    return true;
}

}  // namespace

SaveData::SaveData(App& app) : files_(app.platform().files()), loop_(app.platform().loop()) {
    GeneralSetting& settings = app.settings();
    // A save cut off by a crash or power loss leaves its temporary file beside the record.
    files_.removeStaleTemporaries(plat::Directory::Document);
    files_.removeStaleTemporaries(plat::Directory::Temporary);
    if (app.require<ModuleUtility>().checkModuleExist(ModuleUtility::kCipherPlugin)) {
        cipherAvailable_ = true;
    } else {
        app.debug().debugLog("WARNING: Cannot use encryption in save data");
    }
    plat::Value notEncrypt = settings.get("SAVE_DATA_SIMULATOR_NOT_ENCRYPT");
    // Takes a setting that is a real boolean true and a simulator together; on a device the
    // setting has no effect.
    noEncryption_ =
        notEncrypt.isBool() && notEncrypt.asBool() && app.platform().device().isSimulator();
    // Without the plug-in no key is set and enciphers() stays false, so records are written as
    // plain JSON.
    if (!cipherAvailable_) return;

    Key fallbackKey;
    if (plat::Value v = settings.get(kFallbackKeySetting); v.isString()) fallbackKey = v.asString();
    // The fallback key holds unless SAVE_DATA_DEFAULT_KEY is a string; settings of another type
    // are ignored.
    Key key = fallbackKey;
    Key cipherName = std::string(kDefaultCipherName);
    if (plat::Value v = settings.get("SAVE_DATA_DEFAULT_KEY"); v.isString()) key = v.asString();
    if (plat::Value v = settings.get("SAVE_DATA_DEFAULT_CIPHER"); v.isString()) {
        cipherName = v.asString();
    }
    if (!setCurEncryption(key, cipherName)) {
        app.debug().debugLog("WARNING: General setting cannot use. Use default setting instead.");
        // The plug-in is present at this point, so the first attempt can fail just for an unusable
        // cipher name. The retry replaces the configured key as well as the name.
        setCurEncryption(fallbackKey, std::string(kDefaultCipherName));
    }
    // An empty configured key makes no cipher object; a later explicit key still enciphers.
    if (!cipher_) useCipher(kDefaultCipherName);
}

SaveData::~SaveData() {
    // The timer's callback captures this, so it must not outlive the store.
    cancelSwitchTimer();
}

// Returns a reference to the argument, to currentKey_ or to kNoKey, so it is valid as long as that
// string is. A key that is given but empty is returned as it is and turns enciphering off for the
// call.
const std::string& SaveData::effectiveKey(const Key& key) const {
    if (key) return *key;
    return currentKey_ ? *currentKey_ : kNoKey;
}

// With forced set, the no-encryption flag is ignored. load needs this to read files that were
// enciphered before the flag was set.
bool SaveData::enciphers(const std::string& key, bool forced) const {
    return !key.empty() && cipherAvailable_ && cipher_ && (forced || !noEncryption_);
}

std::optional<std::string> SaveData::encode(const plat::Value& record,
                                            const std::string& key) const {
    std::optional<std::string> json = plat::toJson(record);
    if (!json) return std::nullopt;
    if (!enciphers(key, false)) return json;
    // SHA-256 turns a key text of any length into the 32 bytes that the default AES-256 cipher
    // takes.
    std::optional<std::string> sealed = cipher_->encrypt(*json, plat::sha256(key));
    if (!sealed) return std::nullopt;
    return plat::base64Encode(*sealed);
}

std::optional<plat::Value> SaveData::decipher(std::string_view content,
                                              const std::string& key) const {
    std::optional<std::string> sealed = plat::base64Decode(content);
    if (!sealed) return std::nullopt;
    std::optional<std::string> plain = cipher_->decrypt(*sealed, plat::sha256(key));
    // Decrypting with a wrong key can by chance end in valid padding, so the text must also begin
    // like JSON before it is parsed.
    if (!plain || !looksPlain(*plain)) return std::nullopt;
    return plat::fromJson(*plain);
}

Result<void> SaveData::save(std::string_view name, plat::Directory base, const plat::Value& record,
                            const Key& key) {
    if (!record.isTable()) return Result<void>::failure(Fault::Refused, "the record is no table");
    const std::string& useKey = effectiveKey(key);
    // The base directory must be one the store can enter and write in; the process's own
    // working directory is left alone (tests and tools run several apps side by side).
    std::error_code error;
    // The overload with an error code reports trouble as false instead of throwing, which keeps
    // failures in the Result.
    if (base == plat::Directory::Resource ||
        !std::filesystem::is_directory(files_.root(base), error)) {
        return Result<void>::failure(Fault::Refused, "no directory to store in");
    }
    // Creates the parent directories from the outside in: for "a/b/c.json" first "a", then "a/b".
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
         slash = name.find('/', slash + 1)) {
        files_.makeDirectory(name.substr(0, slash), base);
    }
    std::optional<std::string> content = encode(record, useKey);
    if (!content) return Result<void>::failure(Fault::Invalid, "the record cannot be encoded");
    plat::FileResult written = files_.write(name, base, *content);
    if (!written.ok) return Result<void>::failure(Fault::WriteFailed, written.message);
    return Result<void>::success();
}

SaveData::LoadResult SaveData::load(std::string_view name, plat::Directory base, const Key& key) {
    const std::string& useKey = effectiveKey(key);
    std::optional<std::string> content = files_.read(name, base);
    if (!content) return LoadResult::failure(Fault::NotFound, "cannot open " + std::string(name));
    const bool writesEnciphered = enciphers(useKey, false);

    std::optional<plat::Value> record;
    if (looksPlain(*content)) {
        record = plat::fromJson(*content);
        // Passes on the caller's key, so save settles on the same one. The outcome of the rewrite
        // is not examined: the record has been read and is returned either way.
        if (writesEnciphered && record) save(name, base, *record, key);
    } else if (enciphers(useKey, true)) {
        record = decipher(*content, useKey);
        // Reached with the no-encryption flag set. kNoKey goes in as a given, empty key, which
        // overrides the current key and makes save write plain JSON.
        if (record && record->isTable() && !writesEnciphered) save(name, base, *record, kNoKey);
    }
    if (!record || !record->isTable()) {
        return LoadResult::failure(Fault::Invalid, std::string(name) + " holds no record");
    }
    return std::move(*record);
}

Result<void> SaveData::remove(std::string_view name, plat::Directory base) {
    plat::FileResult removed = files_.remove(name, base);
    if (!removed.ok) return Result<void>::failure(Fault::WriteFailed, removed.message);
    return Result<void>::success();
}

Result<void> SaveData::setCurEncryption(const Key& key, const Key& cipherName) {
    if (!cipherAvailable_) return Result<void>::failure(Fault::Refused, "no cipher plug-in");
    // A missing or empty key clears the current one and succeeds without looking at cipherName;
    // the cipher object stays for calls that bring their own key.
    if (!key || key->empty()) {
        currentKey_.reset();
        return Result<void>::success();
    }
    const std::string wanted = cipherName.value_or(kDefaultCipherName);
    // With no name given, the cipher in use is kept, whichever it is. Naming the one already in
    // use skips the trial in useCipher.
    if (!cipherName) {
        if (!cipher_ && !useCipher(kDefaultCipherName)) {
            return Result<void>::failure(Fault::NotFound, "no cipher " + wanted);
        }
    } else if (!cipher_ || !cipherName_ || *cipherName != *cipherName_) {
        if (!useCipher(*cipherName)) {
            return Result<void>::failure(Fault::NotFound, "no cipher " + wanted);
        }
    }
    // Assigned last, so a refused cipher name leaves the previous key in force.
    currentKey_ = key;
    return Result<void>::success();
}

// The members change after the trial has passed; on failure the earlier cipher remains usable.
bool SaveData::useCipher(const std::string& name) {
    std::optional<plat::Cipher> made = plat::Cipher::byName(name);
    if (!made || !roundTrips(*made)) return false;
    cipherName_ = name;
    cipher_ = std::move(made);
    return true;
}

void SaveData::cancelSwitchTimer() {
    if (switchTimer_) loop_.cancelTimer(*switchTimer_);
    switchTimer_.reset();
}

// The first call arms the switch and the second settles it. For example, true at 0 ms and true at
// 150 ms sets the flag, while a second call at 300 ms finds the window closed and counts as a
// first call again.
void SaveData::forceSetNoEncryptionFlag(bool flag) {
    if (!pendingSwitch_) {
        cancelSwitchTimer();
        pendingSwitch_ = flag;
        switchTimer_ =
            loop_.performWithDelay(kEncryptionSwitchWindow, [this](const plat::TimerEvent&) {
                pendingSwitch_.reset();
                switchTimer_.reset();
            });
        return;
    }
    if (*pendingSwitch_ == flag) noEncryption_ = flag;
    cancelSwitchTimer();
    pendingSwitch_.reset();
}

}  // namespace cpr
