/*
 * Writes log lines to the console and dumps tables as indented text. printTable passes a plain
 * value straight to emit and walks a table through dump, which recurses into nested tables. emit
 * sends each line to releaseLog or debugLog, so a non-release dump is silent while debug output is
 * off.
 */
#include "app/core/Debug.hpp"

#include "app/core/GeneralSetting.hpp"

namespace cpr {

namespace {

constexpr std::string_view kIndent = "    ";

std::string keyText(const plat::Value& key) {
    return key.toString();
}

}  // namespace

Debug::Debug(App& app)
    : console_(app.platform().console()),
      debugOn_(!app.settings().get("GLOBAL_DEBUG_STATUS").isFalse()) {}

void Debug::append(bool& first, const plat::Value& value) {
    if (!first) line_ += '\t';
    first = false;
    line_ += value.toString();
}

void Debug::emit(const std::string& text, bool release) {
    if (release) {
        releaseLog(text);
    } else {
        debugLog(text);
    }
}

void Debug::printTable(const plat::Value& value, bool release) {
    if (!value.isTable()) {
        emit(value.toString(), release);
        return;
    }
    std::unordered_map<const plat::Table*, std::string> seen;
    // The root is entered before the walk, so a table that contains it does not recurse for ever.
    seen.emplace(value.asTable().get(), "");
    dump(*value.asTable(), 0, "", seen, release);
}

void Debug::dump(const plat::Table& table, int depth, const std::string& path,
                 std::unordered_map<const plat::Table*, std::string>& seen, bool release) {
    std::string indent;
    for (int i = 0; i < depth; ++i)
        indent += kIndent;
    auto visit = [&](const std::string& key, const plat::Value& v) {
        if (!v.isTable()) {
            emit(indent + key + ": " + v.toString(), release);
            return;
        }
        emit(indent + key + ":", release);
        const plat::Table* inner = v.asTable().get();
        // Entries stay in seen for the whole dump, so a table shared by two keys is expanded once:
        // if a and then b hold it, b prints Same as a.
        if (auto it = seen.find(inner); it != seen.end()) {
            emit(indent + std::string(kIndent) + "Same as " + it->second, release);
            return;
        }
        std::string innerPath = depth == 0 ? key : path + "." + key;
        seen.emplace(inner, innerPath);
        dump(*inner, depth + 1, innerPath, seen, release);
    };
    std::size_t position = 0;
    // List items are shown under keys that count from 1.
    for (const plat::Value& item : table.items())
        visit(keyText(plat::Value(++position)), item);
    for (const auto& [key, item] : table.entries())
        visit(key, item);
}

}  // namespace cpr
