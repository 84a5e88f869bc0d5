/*
 * Finds where a file the user asked for should go and writes it there. A delivery function, once
 * set, takes the whole job; without one the content goes through the folder writer into the app's
 * document directory. The documents folder is looked up separately, from the environment first,
 * then the user-dirs file, then a default under home, and passing it on is left to the caller.
 */
#include "platform/system/UserExport.hpp"

#include <cstdlib>
#include <fstream>

#include "platform/core/Platform.hpp"

namespace plat {

namespace {

std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? std::filesystem::path(h) : std::filesystem::current_path();
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs; "" when the file names none.
std::filesystem::path fromUserDirs() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path file =
        (config && *config ? std::filesystem::path(config) : home() / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // The slash after $HOME is dropped too, since joining an absolute path would replace home:
        // "$HOME/Documents" joins "Documents".
        if (value.rfind("$HOME", 0) == 0) return home() / value.substr(value.size() > 5 ? 6 : 5);
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}

}  // namespace

UserExport::UserExport(Platform& platform) : platform_(platform) {}

Exported UserExport::deliver(std::string_view name, std::string_view content) {
    if (delivery_) return delivery_(name, content);
    return toFolder(platform_.files().root(Directory::Document), name, content);
}

Exported UserExport::toFolder(const std::filesystem::path& folder, std::string_view name,
                              std::string_view content) {
    std::error_code error;
    // With the error_code overload a folder that cannot be made does not throw; the answer tells
    // only how the write went.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / std::string(name);
    FileResult written = Files::writeAtomically(path, content);
    return {written.ok, path.string(), written.message};
}

std::filesystem::path UserExport::documentsFolder() {
    if (const char* dir = std::getenv("XDG_DOCUMENTS_DIR"); dir && *dir) return dir;
    if (std::filesystem::path named = fromUserDirs(); !named.empty()) return named;
    return home() / "Documents";
}

}  // namespace plat
