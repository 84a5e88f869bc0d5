/*
 * Tells whether a module name can be resolved, trying each source in turn and stopping at the
 * first that answers yes. Files are merely opened and closed again, so nothing gets loaded.
 */
#include "app/store/ModuleUtility.hpp"

#include <fstream>

namespace cpr {

ModuleUtility::ModuleUtility(App& app)
    : app_(app), currentDirectory_(app.platform().files().root(plat::Directory::Resource)) {
    preloads_.insert(kCipherPlugin);
}

bool ModuleUtility::checkModuleExist(std::string_view name) const {
    if (app_.isLoaded(name)) return true;
    if (preloads_.find(name) != preloads_.end()) return true;
    if (foundOnPath(searchPath_, name)) return true;
    if (foundOnPath(nativeSearchPath_, name)) return true;
    for (const auto& searcher : searchers_) {
        if (searcher && searcher(name)) return true;
    }
    return false;
}

// With the directory /res, the templates "!/?.json;x/?" and the name "a.b", the files tried are
// /res/a_b.json and then x/a_b.
bool ModuleUtility::foundOnPath(const std::string& templates, std::string_view name) const {
    std::string fileName(name);
    for (char& c : fileName) {
        if (c == '.') c = '_';
    }
    std::string current = currentDirectory_.empty() ? "/" : currentDirectory_.string();
    std::size_t begin = 0;
    // The last template ends at templates.size(), so begin then becomes size + 1 and the loop
    // stops. An empty template builds an empty candidate, which is skipped.
    while (begin <= templates.size()) {
        std::size_t end = templates.find(';', begin);
        if (end == std::string::npos) end = templates.size();
        std::string candidate;
        for (std::size_t i = begin; i < end; ++i) {
            char c = templates[i];
            if (c == '!') {
                candidate += current;
            } else if (c == '?') {
                candidate += fileName;
            } else {
                candidate += c;
            }
        }
        if (!candidate.empty()) {
            std::ifstream probe(candidate);
            // On some systems a directory can be opened as a stream, hence the second test.
            if (probe.is_open() && !std::filesystem::is_directory(candidate)) return true;
        }
        begin = end + 1;
    }
    return false;
}

}  // namespace cpr
