/*
 * Checks reading, writing, listing and removing files below three root directories, for resources,
 * documents and temporary files. Failures come back as a result with ok and a message, or as an
 * empty value from read. Writes must either replace the whole file or leave the old one as it was.
 */
#include <gtest/gtest.h>

#include "TestPlatform.hpp"

using testing_support::TempDir;

namespace {

// The arguments go in the order resource, document, temporary, and each test has its own
// directory, so no files are shared.
plat::Files filesIn(const TempDir& dir) {
    return plat::Files(dir.path() / "res", dir.path() / "doc", dir.path() / "tmp");
}

}  // namespace

TEST(Files, WriteReadListAndRemove) {
    TempDir dir;
    auto files = filesIn(dir);
    ASSERT_TRUE(files.write("a.txt", plat::Directory::Document, "hello").ok);
    EXPECT_EQ(files.read("a.txt", plat::Directory::Document), "hello");
    EXPECT_TRUE(files.makeDirectory("sub", plat::Directory::Temporary).ok);
    // Making a directory that already exists counts as a failure.
    EXPECT_FALSE(files.makeDirectory("sub", plat::Directory::Temporary).ok);
    ASSERT_TRUE(files.write("sub/b.dat", plat::Directory::Temporary, "x").ok);
    EXPECT_EQ(files.list(plat::Directory::Temporary, "sub"), std::vector<std::string>{"b.dat"});
    EXPECT_TRUE(files.remove("a.txt", plat::Directory::Document).ok);
    // Removing a missing file fails too, and says why.
    auto again = files.remove("a.txt", plat::Directory::Document);
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(again.message.empty());
    EXPECT_FALSE(files.read("a.txt", plat::Directory::Document));
}

TEST(Files, ReplacingAFileLeavesNoTemporaryBehind) {
    TempDir dir;
    auto files = filesIn(dir);
    files.write("f", plat::Directory::Document, "old");
    files.write("f", plat::Directory::Document, "new");
    EXPECT_EQ(files.read("f", plat::Directory::Document), "new");
    // The listing holds the one name only, so a temporary file left over from either write would
    // show up here.
    EXPECT_EQ(files.list(plat::Directory::Document), std::vector<std::string>{"f"});
}

TEST(Files, FailedWriteKeepsTheOldContent) {
    TempDir dir;
    auto files = filesIn(dir);
    files.write("f", plat::Directory::Document, "old");
    // A directory where the temporary file would go cannot be replaced by a file.
    std::filesystem::create_directories(dir.path() / "doc" / "d");
    // A write does not create the missing parent directory.
    EXPECT_FALSE(files.write("missing/f", plat::Directory::Document, "x").ok);
    EXPECT_FALSE(files.write("d", plat::Directory::Document, "x").ok);
    EXPECT_EQ(files.read("f", plat::Directory::Document), "old");
    // Neither failed write left anything behind: no temporary file, and no directory called
    // "missing".
    EXPECT_EQ(files.list(plat::Directory::Document), (std::vector<std::string>{"d", "f"}));
}

TEST(Files, ResourceDirectoryIsReadOnly) {
    TempDir dir;
    auto files = filesIn(dir);
    EXPECT_FALSE(files.write("x", plat::Directory::Resource, "x").ok);
}
