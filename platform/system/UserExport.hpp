// A file the user asked for, handed to the user: on a desktop into the user's documents folder,
// in the browser as a download, and without a screen (tests, CI) into the app's documents
// directory. The backend sets how; what it answers says where the file went, so the screen
// can say so.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class Platform;

struct Exported {
    bool ok = false;
    std::string where;    // the file's path, or the name it was offered under
    std::string message;  // the system's message when not ok
};

class UserExport {
  public:
    using Delivery = std::function<Exported(std::string_view name, std::string_view content)>;

    explicit UserExport(Platform& platform);
    void setDelivery(Delivery delivery) { delivery_ = std::move(delivery); }
    Exported deliver(std::string_view name, std::string_view content);

    // Written whole (atomically) into `folder`, which is made when missing.
    static Exported toFolder(const std::filesystem::path& folder, std::string_view name,
                             std::string_view content);
    // The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR, the user-dirs
    // file of the XDG configuration, else ~/Documents.
    static std::filesystem::path documentsFolder();

  private:
    Platform& platform_;
    Delivery delivery_;
};

}  // namespace plat
