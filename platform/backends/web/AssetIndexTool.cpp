// cpr-asset-index DIR OUT.json: the asset index of a resource directory, for the web build.
#include <iostream>

#include "platform/backends/web/AssetIndexBuilder.hpp"
#include "platform/core/Files.hpp"

// Indexes the directory in the first argument and writes the JSON to the second, returning 2 for a
// wrong argument count and 1 when the write fails. Files left out are only a warning on stderr:
// the index is still written and the result stays 0.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cpr-asset-index RESOURCE_DIR OUT.json\n";
        return 2;
    }
    std::string skipped;
    plat::AssetIndex index = plat::web::buildAssetIndex(argv[1], skipped);
    if (!skipped.empty()) std::cerr << "cpr-asset-index: unreadable, left out:\n" << skipped;
    plat::FileResult written = plat::Files::writeAtomically(argv[2], index.toJson());
    if (!written.ok) {
        std::cerr << "cpr-asset-index: " << argv[2] << ": " << written.message << "\n";
        return 1;
    }
    std::cout << "cpr-asset-index: " << index.images.size() << " pictures, " << index.sounds.size()
              << " sounds\n";
    return 0;
}
