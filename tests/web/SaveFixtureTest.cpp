// The desktop store and the browser page write one save format: the record in
// data/save-record.json, enciphered by each side with the shipped key, reads back here through
// the desktop store. The browser tests read the same files through the page's cipher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MeasureSupport.hpp"
#include "app/store/SaveData.hpp"
#include "platform/core/Files.hpp"

namespace {

const std::filesystem::path kData = std::filesystem::path(CPR_SOURCE_DIR) / "tests/web/data";

std::string fixture(const std::string& name) {
    std::optional<std::string> text = plat::Files::readWhole(kData / name);
    return text.value_or("");
}

plat::Value expectedRecord() {
    std::optional<plat::Value> record = plat::fromJson(fixture("save-record.json"));
    return record.value_or(plat::Value());
}

TEST(WebSaveFixtures, TheDesktopStoreReadsWhatEachSideWrote) {
    for (const char* name : {"desktop-save.dat", "browser-save.dat"}) {
        SCOPED_TRACE(name);
        measure_test::AppFixture f;
        const std::string content = fixture(name);
        ASSERT_FALSE(content.empty());
        ASSERT_NE(content.front(), '{') << "the fixture must be enciphered";
        f.p->files().write("fixture.dat", plat::Directory::Document, content);
        cpr::SaveData::LoadResult loaded = f.get<cpr::SaveData>().load("fixture.dat");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(plat::toJson(*loaded), plat::toJson(expectedRecord()));
    }
}

// Writes data/desktop-save.dat anew: build/tests/web/web_fixture_tests
// --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_WriteTheDesktopFixture'
TEST(WebSaveFixtures, DISABLED_WriteTheDesktopFixture) {
    measure_test::AppFixture f;
    ASSERT_TRUE(f.get<cpr::SaveData>().save("fixture.dat", expectedRecord()));
    std::optional<std::string> written =
        f.p->files().read("fixture.dat", plat::Directory::Document);
    ASSERT_TRUE(written);
    ASSERT_TRUE(plat::Files::writeAtomically(kData / "desktop-save.dat", *written).ok);
}

}  // namespace
