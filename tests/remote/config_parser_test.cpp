// The configuration file format: one table of files and what they parse to.
#include "remote/ConfigParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using remote::configvals;
using remote::parseConfiguration;

namespace {

// One row of the parse table: text goes in, and keys must come out equal and in order. The name
// becomes part of the test's name, so it has to be unique in the table and made of letters, digits
// or underscores, as GoogleTest demands.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<configvals> keys;
};

// GoogleTest prints a failing parameter through this operator, so a report shows the case's name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheKeysInFileOrder) {
    const auto result = parseConfiguration(GetParam().text);
    EXPECT_TRUE(result.ok) << result.errorText();
    EXPECT_EQ(result.keys, GetParam().keys);
}

// In ShortRowShiftsLaterValuesDown the row 1 fills A alone, then 2:3 adds to both, so B holds 3 at
// index 0 although it came from the second row. After the marker, a line's name is the text before
// its first colon, and name plus colon is cut out wherever it occurs before the rest is split. For
// a:aa:: the pass drops two a: pairs and leaves a:, which gives a and an empty cell; the pair
// formed by the cutting stays.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseTable,
    ::testing::Values(
        ParseCase{"ColumnsOneValuePerDataRow",
                  "Min time:Bunny Points\n60:5\n90:7",
                  {{"Min time", {"60", "90"}}, {"Bunny Points", {"5", "7"}}}},
        ParseCase{"CommentAndBlankRowsAddNothing",
                  "A:B\n1:2\n// note: 9:9\n\n3:4",
                  {{"A", {"1", "3"}}, {"B", {"2", "4"}}}},
        ParseCase{"CommentAnywhereInTheLine", "A\nx//y\n5", {{"A", {"5"}}}},
        ParseCase{"ShortRowShiftsLaterValuesDown",
                  "A:B\n1\n2:3",
                  {{"A", {"1", "2"}}, {"B", {"3"}}}},
        ParseCase{"CrStaysInTheLastCell",
                  "A:B\r\n1:2\r\n",
                  {{"A", {"1"}}, {"B\r", {"2\r"}}}},
        ParseCase{"EmptyFileIsOneNamelessKey", "", {{"", {}}}},
        ParseCase{"ParametersAfterTheMarker",
                  "A\n1\n//parametrs\nVersions:12\nTitleConstraints:abc&def\nJoySens:1.5",
                  {{"A", {"1"}}, {"Versions", {"12"}}, {"TitleConstraints", {"abc&def"}}, {"JoySens", {"1.5"}}}},
        ParseCase{"MarkerAnywhereInTheLine", "A\n1\nxx//parametrsyy\nK:v", {{"A", {"1"}}, {"K", {"v"}}}},
        ParseCase{"ParameterRemovesEveryNameColon", "A\n//parametrs\na:a:b", {{"A", {}}, {"a", {"b"}}}},
        ParseCase{"ParameterRemovalIsOnePassLeftToRight",
                  "A\n//parametrs\na:aa::",
                  {{"A", {}}, {"a", {"a", ""}}}},
        ParseCase{"ParameterWithoutColonIsItsOwnValue", "A\n//parametrs\nFlag", {{"A", {}}, {"Flag", {"Flag"}}}},
        ParseCase{"ParameterKeepsEmptyCells", "A\n//parametrs\nK:1::3:", {{"A", {}}, {"K", {"1", "", "3", ""}}}},
        ParseCase{"AfterTheMarkerBlankAndCommentLinesAreKeys",
                  "A\n//parametrs\n\n// note\nK:v\n",
                  {{"A", {}}, {"", {""}}, {"// note", {"// note"}}, {"K", {"v"}}, {"", {""}}}},
        ParseCase{"MarkerInTheHeaderStillGivesColumnKeys",
                  "A://parametrs\nK:1:2",
                  {{"A", {}}, {"//parametrs", {}}, {"K", {"1", "2"}}}},
        ParseCase{"EmptyNameRemovesEveryColon", "A\n//parametrs\n:x:y", {{"A", {}}, {"", {"xy"}}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ParseErrors, RowWithTooManyCellsStopsAndKeepsWhatCameBefore) {
    const auto result = parseConfiguration("A:B\n1:2\n\n3:4:5\n6:7\n//parametrs\nK:v");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorLine, 3u);
    EXPECT_EQ(result.errorCells, 3u);
    EXPECT_EQ(result.columnKeys, 2u);
    EXPECT_EQ(result.errorText(), "line 4 has 3 cells but the header has 2 column keys");
    const std::vector<configvals> soFar = {{"A", {"1"}}, {"B", {"2"}}};
    EXPECT_EQ(result.keys, soFar);
}

TEST(ParseErrors, AnyDataRowFailsUnderAnEmptyHeaderWithTwoCells) {
    // The empty header is one key, so a row with a colon has one cell too many.
    EXPECT_TRUE(parseConfiguration("\nvalue").ok);
    EXPECT_FALSE(parseConfiguration("\na:b").ok);
}

// Texts that parse but are huge are refused whole, cheaply: no keys kept.
TEST(ParseLimits, HugeTextsAreRefusedWithTheLimitTheyBroke) {
    // The loop bound is inclusive, so with a limit of 1000 the names run from k0 to k1000: 1001
    // parameter keys, plus the column key A.
    std::string manyParams = "A\n//parametrs\n";
    for (std::size_t i = 0; i <= remote::kMaxConfigKeys; ++i) manyParams += "k" + std::to_string(i) + ":1\n";
    // The text has to break the limit named beside it and no other first: 300000 colons stay below
    // 1048576 bytes, so the key limit answers. The messages spell the numbers out, so a changed
    // constant needs a changed row here.
    const struct {
        const char* what;
        std::string text;
        const char* limit;
    } cases[] = {
        {"over the size", std::string(remote::kMaxConfigBytes + 1, ':'), "bytes, more than the 1048576 allowed"},
        {"a header of 300000 columns", std::string(300'000, ':'), "more than 1000 keys"},
        {"too many parameter keys", manyParams, "more than 1000 keys"},
        {"one key with 200000 values", "A\n//parametrs\nk" + std::string(200'000, ':'), "more than 100000 values"},
        {"too many rows", "A\n" + [] {
             std::string rows;
             // Runs from 0 to 100000 inclusive, one row over the limit, and at two bytes a row
             // stays far below the size limit.
             for (int i = 0; i <= 100'000; ++i) rows += "1\n";
             return rows;
         }(), "more than 100000 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = parseConfiguration(c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.overLimit());
        EXPECT_TRUE(result.keys.empty());
        EXPECT_NE(result.errorText().find(c.limit), std::string::npos) << result.errorText();
    }
    // The too-many-cells error stays what it was, and is no limit.
    const auto cells = parseConfiguration("A:B\n1:2:3");
    EXPECT_FALSE(cells.overLimit());
    EXPECT_EQ(cells.errorText(), "line 2 has 3 cells but the header has 2 column keys");
    // At the limits, a text parses.
    EXPECT_TRUE(parseConfiguration(std::string(remote::kMaxConfigKeys - 1, ':')).ok);
}

TEST(ShippedConfiguration, HasTheKeysTheGameReads) {
    std::FILE* f = std::fopen(AIRSTRAFE_SOURCE_DIR "/data/configurations/configs.bcf", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);

    const auto result = parseConfiguration(text);
    ASSERT_TRUE(result.ok) << result.errorText();
    std::map<std::string, std::vector<std::string>> byName;
    // emplace keeps the first entry for a name, so a repeated key leaves the map smaller than the
    // list. That comparison has to come before the lookups below, because operator[] inserts a
    // missing name with an empty list.
    for (const auto& key : result.keys) byName.emplace(key.keyname, key.values);
    EXPECT_EQ(byName.size(), result.keys.size()) << "no key twice, no stray key";
    for (const char* perMap : {"Min time", "Bunny Points"}) {
        ASSERT_EQ(byName[perMap].size(), 108u) << perMap << ": 100 for the sequence, 8 for the downloadable maps";
        for (const auto& v : byName[perMap]) EXPECT_GT(std::stoi(v), 0) << perMap;
    }
    // at(0) throws when the key is missing or has no value, which fails the test instead of
    // reading past the end.
    EXPECT_GT(std::stod(byName["JoySens"].at(0)), 0.0);
    EXPECT_GE(std::stoi(byName["Versions"].at(0)), 1);
    EXPECT_FALSE(byName["TitleConstraints"].at(0).empty());
}

}  // namespace
