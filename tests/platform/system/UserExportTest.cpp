// Where a file for the user goes: without a screen below the app's documents; on the desktop
// into the documents folder the user's XDG settings name.
#include "platform/system/UserExport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestPlatform.hpp"
#include "platform/core/Files.hpp"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
struct Env {
    Env(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~Env() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserExport, WithoutADeliveryTheFileGoesBelowTheAppsDocuments) {
    testing_support::TestPlatform p;
    plat::Exported e = p->get<plat::UserExport>().deliver("out.csv", "a,b\r\n");
    ASSERT_TRUE(e.ok) << e.message;
    EXPECT_EQ(e.where, (p->files().root(plat::Directory::Document) / "out.csv").string());
    EXPECT_EQ(p->files().read("out.csv", plat::Directory::Document),
              std::optional<std::string>("a,b\r\n"));
}

TEST(UserExport, TheDocumentsFolderIsTheOneTheUserNamed) {
    testing_support::TestPlatform p;
    const fs::path home = p->files().root(plat::Directory::Temporary) / "home";
    const fs::path config = home / "config";
    fs::create_directories(config);
    Env homeVar("HOME", home.string());
    Env configVar("XDG_CONFIG_HOME", config.string());
    Env documentsVar("XDG_DOCUMENTS_DIR", std::nullopt);

    EXPECT_EQ(plat::UserExport::documentsFolder(), home / "Documents");
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                             << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                             << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(plat::UserExport::documentsFolder(), home / "Dokumente");
    {
        Env named("XDG_DOCUMENTS_DIR", (home / "Papers").string());
        EXPECT_EQ(plat::UserExport::documentsFolder(), home / "Papers");
    }

    // The folder is made when missing, and the file written whole.
    plat::Exported e =
        plat::UserExport::toFolder(plat::UserExport::documentsFolder(), "h.csv", "x\r\n");
    ASSERT_TRUE(e.ok) << e.message;
    EXPECT_EQ(e.where, (home / "Dokumente" / "h.csv").string());
    EXPECT_EQ(plat::Files::readWhole(home / "Dokumente" / "h.csv"),
              std::optional<std::string>("x\r\n"));
}

}  // namespace
