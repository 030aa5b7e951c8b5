/*
 * Exercises the preference store against real files in temporary folders: typed reads and writes
 * in memory, what a save puts on disk, and what opening does with files that are not usable
 * stores. Changes stay in memory until save(), so the durability tests let one store go out of
 * scope and open the path again to see what the file really holds. The last test covers how the
 * store path is chosen and shares process-wide state, namely environment variables and the
 * installed store.
 */
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/StoreLocation.h"

#include "platform/engine/Log.h"
#include "tests/common/FileText.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

using prefs::PreferenceStore;

namespace {

namespace fs = std::filesystem;

using testutil::readFile;

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are written out before a caller opens the path.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files in the folder whose name starts with `prefix`.
std::vector<std::string> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // With start position 0, rfind can match only at the beginning, which makes this a prefix
        // test.
        if (name.rfind(prefix, 0) == 0) out.push_back(e.path().string());
    }
    return out;
}

// The test framework builds a new fixture for each test, so no store file carries over between
// them. dir_ must stay declared before path_, whose initializer uses it.
class StoreFile : public ::testing::Test {
protected:
    testutil::TempDir dir_;
    std::string path_ = dir_.file("prefs.sqlite");
};

}  // namespace

TEST_F(StoreFile, ReadsNameTheirTypeAndFallBackToTheDefault) {
    auto s = PreferenceStore::open(path_);
    s->setInt("i", 7);
    s->setFloat("f", 2.5f);
    s->setString("s", "text");
    EXPECT_EQ(s->getInt("i"), 7);
    EXPECT_EQ(s->getFloat("f"), 2.5f);
    EXPECT_EQ(s->getString("s"), "text");
    // Missing keys and keys of another type both give the default.
    EXPECT_EQ(s->getInt("missing"), 0);
    EXPECT_EQ(s->getInt("missing", 4), 4);
    EXPECT_EQ(s->getFloat("missing"), 0.0f);
    EXPECT_EQ(s->getString("missing", "d"), "d");
    // Reads do not convert between types: the float 2.5 read as an int gives the default -1, not
    // 2.
    EXPECT_EQ(s->getInt("f", -1), -1);
    EXPECT_EQ(s->getFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(s->getString("i", "d"), "d");
    EXPECT_TRUE(s->hasKey("f"));
    // Writing another type replaces the value.
    s->setString("i", "now text");
    EXPECT_EQ(s->getInt("i", -1), -1);
    EXPECT_EQ(s->getString("i"), "now text");
}

TEST_F(StoreFile, SavedValuesSurviveReopeningUnsavedOnesDoNot) {
    // The explicit length keeps the bytes after the embedded NUL, where a plain C string would
    // stop at "nul". The 14 bytes also take in the literal's own terminating NUL, and the lone
    // 0xFF is not valid UTF-8, so the value must be stored as raw bytes.
    const std::string odd("nul\0byte \xc3\xa9 \xff", 14);
    {
        auto s = PreferenceStore::open(path_);
        // The smallest int is written as a subtraction because 2147483648 does not fit in an int
        // before the minus applies.
        s->setInt("bpoints", -2147483647 - 1);
        s->setFloat("bhop_blocks", 12.34f);
        s->setFloat("nan", std::nanf(""));
        s->setFloat("inf", INFINITY);
        s->setString("odd", odd);
        s->setString("", "empty key");
        s->setInt("gone", 1);
        ASSERT_TRUE(s->save());
        // "gone" is already in the file from the first save, so the second save has to remove it
        // there, not just skip writing it.
        s->deleteKey("gone");
        s->setInt("late", 1);
        ASSERT_TRUE(s->save());
        // The store is destroyed right after this without a save; the value must be lost, so
        // closing does not save by itself.
        s->setInt("unsaved", 1);
    }
    auto s = PreferenceStore::open(path_);
    EXPECT_EQ(s->getInt("bpoints"), -2147483647 - 1);
    EXPECT_EQ(s->getFloat("bhop_blocks"), 12.34f);
    // NaN compares unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(s->getFloat("nan")));
    EXPECT_EQ(s->getFloat("inf"), INFINITY);
    EXPECT_EQ(s->getString("odd"), odd);
    EXPECT_EQ(s->getString(""), "empty key");
    EXPECT_FALSE(s->hasKey("gone"));
    EXPECT_TRUE(s->hasKey("late"));
    EXPECT_FALSE(s->hasKey("unsaved"));
}

TEST_F(StoreFile, DeleteAllClearsTheFileAtTheNextSave) {
    {
        auto s = PreferenceStore::open(path_);
        s->setInt("a", 1);
        s->setInt("b", 2);
        ASSERT_TRUE(s->save());
        // Memory is cleared at once but the file only at the next save, which must clear before it
        // writes "c"; the other order would lose the new key too.
        s->deleteAll();
        EXPECT_FALSE(s->hasKey("a"));
        s->setInt("c", 3);  // written after the clear: kept
        ASSERT_TRUE(s->save());
    }
    auto s = PreferenceStore::open(path_);
    EXPECT_EQ(s->all().size(), 1u);
    EXPECT_EQ(s->getInt("c"), 3);
}

TEST_F(StoreFile, SavesOnlyWhatChangedSoAnotherWritersKeysSurvive) {
    auto game = PreferenceStore::open(path_);
    game->setInt("bpoints", 1);
    ASSERT_TRUE(game->save());
    {
        auto tool = PreferenceStore::open(path_);
        tool->setInt("rank", 9);
        ASSERT_TRUE(tool->save());
    }
    // game was opened before "rank" existed and does not know the key. A save that rewrote the
    // file from game's memory would drop it; writing just the changed "bpoints" keeps it.
    game->setInt("bpoints", 2);
    ASSERT_TRUE(game->save());
    auto s = PreferenceStore::open(path_);
    EXPECT_EQ(s->getInt("bpoints"), 2);
    EXPECT_EQ(s->getInt("rank"), 9);
}

TEST_F(StoreFile, IntArraysUseTheTextForm) {
    auto s = PreferenceStore::open(path_);
    EXPECT_TRUE(s->getIntArray("knives_slotsID").empty());  // missing: empty, not 50 zeros
    std::vector<int> seeded(50, 0);
    seeded[0] = 1;
    s->setIntArray("knives_slotsID", seeded);
    // The array is held as an ordinary string value, so getString sees its encoded text under the
    // same key.
    EXPECT_EQ(s->getString("knives_slotsID").size(), 268u);
    EXPECT_EQ(s->getIntArray("knives_slotsID"), seeded);
    s->setString("gloves_slotsID", "not base64");
    EXPECT_TRUE(s->getIntArray("gloves_slotsID").empty());
    s->setInt("curr_invID", 3);
    EXPECT_TRUE(s->getIntArray("curr_invID").empty());
}

TEST_F(StoreFile, UnreadableFilesAreMovedAsideNeverOverwritten) {
    // A valid SQLite file that holds somebody else's table: it opens without trouble, so the store
    // has to notice that the contents are not its own.
    auto foreignDatabase = [](const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE accounts (id INTEGER); INSERT INTO accounts VALUES (1);", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    };
    // The 400 values of 100 characters fill about 40,000 bytes, far past the first 4096 that stay
    // intact. The inner scope closes the store before its file is read back and altered.
    auto damagedStore = [](const std::string& path) {
        {
            auto s = PreferenceStore::open(path);
            for (int i = 0; i < 400; ++i) s->setString("key" + std::to_string(i), std::string(100, 'x'));
            s->save();
        }
        std::string bytes = readFile(path);
        // Keep the header page, scribble over the rest.
        for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        writeFile(path, bytes);
    };
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"text file", [](const std::string& path) { writeFile(path, std::string(5000, 'j') + "unk"); }},
        {"another database", foreignDatabase},
        {"damaged store", damagedStore},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        // A folder per case keeps the count of moved files at exactly one.
        testutil::TempDir dir;
        std::string path = dir.file("prefs.sqlite");
        make(path);
        const std::string original = readFile(path);

        // Capturing has to start before open(), which is where the message is logged.
        engine::log::Capture capture;
        auto s = PreferenceStore::open(path);
        EXPECT_TRUE(s->all().empty());
        auto aside = filesStartingWith(dir.path(), "prefs.sqlite.unreadable-");
        // This must stop the test on failure, since aside[0] is read next.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), original);
        EXPECT_TRUE(capture.contains("could not be read")) << capture.text();
        EXPECT_TRUE(capture.contains(aside[0])) << capture.text();

        // The fresh store works and the moved file stays as it was.
        s->setInt("bpoints", 5);
        ASSERT_TRUE(s->save());
        EXPECT_EQ(PreferenceStore::open(path)->getInt("bpoints"), 5);
        EXPECT_EQ(readFile(aside[0]), original);
    }
}

TEST_F(StoreFile, AnEmptyFileBecomesAStore) {
    // SQLite treats a zero-length file as an empty database, so this counts as a new store, not an
    // unreadable one.
    writeFile(path_, "");
    engine::log::Capture capture;
    auto s = PreferenceStore::open(path_);
    s->setInt("a", 1);
    ASSERT_TRUE(s->save());
    EXPECT_FALSE(capture.contains("could not be read"));
    EXPECT_TRUE(filesStartingWith(dir_.path(), "prefs.sqlite.unreadable-").empty());
    EXPECT_EQ(PreferenceStore::open(path_)->getInt("a"), 1);
}

TEST_F(StoreFile, AStoreThatCannotBeOpenedKeepsWorkingInMemoryAndReportsSaveFailures) {
    // The path is a folder: it can be neither opened nor moved aside safely.
    fs::create_directories(path_);
    engine::log::Capture capture;
    auto s = PreferenceStore::open(path_);
    s->setInt("a", 1);
    EXPECT_EQ(s->getInt("a"), 1);
    // Values still work in memory, and the false result is how a caller learns that nothing
    // reached the disk.
    EXPECT_FALSE(s->save());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(capture.contains("not be opened")) << capture.text();
}

TEST(StoreLocation, EnvironmentOverridesTheDataFolder) {
    testutil::TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    unsetenv("AIRSTRAFE_PREFS");
    EXPECT_EQ(prefs::defaultStorePath(), (dir.path() / "airstrafe" / "prefs.sqlite").string());
    // AIRSTRAFE_PREFS names the file itself and wins over XDG_DATA_HOME, which is still set and
    // only names the data folder.
    setenv("AIRSTRAFE_PREFS", dir.file("elsewhere.sqlite").c_str(), 1);
    EXPECT_EQ(prefs::defaultStorePath(), dir.file("elsewhere.sqlite"));

    // An explicit path beats AIRSTRAFE_PREFS; the call without a path below falls back to the
    // variable.
    prefs::PreferenceStore& installed = prefs::installProgramStore(dir.file("given.sqlite"));
    EXPECT_EQ(&installed, &prefs::store());
    EXPECT_EQ(prefs::store().path(), dir.file("given.sqlite"));
    prefs::installProgramStore();
    EXPECT_EQ(prefs::store().path(), dir.file("elsewhere.sqlite"));
    // Swaps out the program-wide store while dir still exists, so later tests in this process are
    // not left with one pointing into this test's folder.
    prefs::installStore(PreferenceStore::open(""));
    unsetenv("AIRSTRAFE_PREFS");
    unsetenv("XDG_DATA_HOME");
}
