/*
 * Runs the store against a live MySQL server, where each StoreTest case recreates the database
 * named by `companion`, points the settings at it and drops it afterwards. The tests pin the exact
 * CREATE and INSERT texts and check the resulting schema. They check that table names and values
 * reach the server byte for byte through quoting and bound parameters. They check that each
 * failure writes one line to standard error and stores nothing. is_book_vesked is checked against
 * the normalised name, and one extraction run is followed through to the rows it stores.
 */
#include "store/store.h"

#include "console/settings.h"
#include "console_capture.h"
#include "extraction/extraction.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// This database is recreated before every StoreTest case and dropped after it, so its name must
// not be one that holds real data.
const std::string companion = "vesked_test_store_main";
// SetUp drops this database, so the missing-database cases can rely on its absence and expect the
// server's "Unknown database" message.
const std::string missing_companion = "vesked_test_store_missing";

// Reads back every row of `table` in column order; the name goes through quoted_sql_name, so
// backticks and blanks in it work.
std::vector<SqlRow> rows_of(const std::string& table) {
  return query_rows("SELECT * FROM " + quoted_sql_name(table), companion);
}

// Compares `table` exactly against the names the companion database lists, with no normalising.
bool listed(const std::string& table) {
  const std::vector<std::string> names = table_names(companion);
  return std::find(names.begin(), names.end(), table) != names.end();
}

// Every device value is set to the same `text`, which lets one expected row stand for many
// inserts.
DeviceValues filled_values(const std::string& text) {
  DeviceValues values;
  values.fill(text);
  return values;
}

// The 53 cells a stored row should read back as.
SqlRow expected_row(const std::string& chapter, const std::string& paragraph, const DeviceValues& values) {
  // Chapter and paragraph come first, then the device values in their own order, matching the
  // column order of the created table.
  SqlRow row{chapter, paragraph};
  for (const std::string& value : values) row.emplace_back(value);
  return row;
}

// Counts line feeds, so one error line that ends with a newline counts as 1.
int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class StoreTest : public ::testing::Test {
 protected:
  // Settings are reset before the companion is chosen, so a value changed by an earlier case never
  // carries over.
  void SetUp() override {
    reset_settings();
    recreate_database(companion);
    drop_database(missing_companion);
    settings.vesked_database = companion;
  }
  // Resetting after the drop leaves no changed hostname or database name for the next case.
  void TearDown() override {
    drop_database(companion);
    reset_settings();
  }
};

// The statements are the stored schema: an added table option, a changed column or a
// value written into the text instead of bound would all pass the round-trip tests.
TEST(StoreStatements, CreateAndInsertTextsAreFixed) {
  // The backtick in the name is doubled inside the quoting backticks, so the whole string stays
  // one identifier.
  const std::string create = create_vesked_table_statement("o`brien tales");
  EXPECT_EQ(create,
      "CREATE TABLE IF NOT EXISTS `o``brien tales`(`chapter` TEXT, `paragraph` TEXT, `order` TEXT, "
      "`parallel_plot` TEXT, `epigraph` TEXT, `metaphor` TEXT, `irony` TEXT, `similies` TEXT, "
      "`narration` TEXT, `plot` TEXT, `foils` TEXT, `dialogue` TEXT, `prologue` TEXT, `epilogue` TEXT, "
      "`allusion` TEXT, `foreshadowing` TEXT, `figurative_language` TEXT, `imagery` TEXT, "
      "`chararacterization` TEXT, `symbolism` TEXT, `alitteration` TEXT, `anchronism` TEXT, `bias` "
      "TEXT, `fallacy` TEXT, `aphorism` TEXT, `diction` TEXT, `double_entendre` TEXT, `epigram` TEXT, "
      "`euphemism` TEXT, `hyperbole` TEXT, `idiom` TEXT, `litotes` TEXT, `malapropism` TEXT, "
      "`metonymy` TEXT, `oxymoron` TEXT, `parable` TEXT, `paradox` TEXT, `parallelism` TEXT, `parody` "
      "TEXT, `personification` TEXT, `prose` TEXT, `pun` TEXT, `rhetoric` TEXT, `satire` TEXT, "
      "`setting` TEXT, `simile` TEXT, `situational_irony` TEXT, `soliloquy` TEXT, `synecdoche` TEXT, "
      "`theme` TEXT, `tone` TEXT, `verbal_irony` TEXT, `allegory` TEXT);");
  // 28 for the opening up to the name's backtick, the name with its backtick doubled, 931 for the columns.
  EXPECT_EQ(create.size(), 28u + std::string("o``brien tales").size() + 931u);
  // Chapter, paragraph and every device value are ? placeholders, so no value ever appears in the
  // statement text.
  EXPECT_EQ(insert_vesked_row_statement("o`brien tales"),
      "INSERT INTO `o``brien tales`(`chapter`, `paragraph`, `order`, `parallel_plot`, `epigraph`, "
      "`metaphor`, `irony`, `similies`, `narration`, `plot`, `foils`, `dialogue`, `prologue`, "
      "`epilogue`, `allusion`, `foreshadowing`, `figurative_language`, `imagery`, "
      "`chararacterization`, `symbolism`, `alitteration`, `anchronism`, `bias`, `fallacy`, `aphorism`, "
      "`diction`, `double_entendre`, `epigram`, `euphemism`, `hyperbole`, `idiom`, `litotes`, "
      "`malapropism`, `metonymy`, `oxymoron`, `parable`, `paradox`, `parallelism`, `parody`, "
      "`personification`, `prose`, `pun`, `rhetoric`, `satire`, `setting`, `simile`, "
      "`situational_irony`, `soliloquy`, `synecdoche`, `theme`, `tone`, `verbal_irony`, `allegory`) "
      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
}

// Every column must be text, nullable and outside any key, and a fresh table must have no index
// and no rows; neither console stream gets any output.
TEST_F(StoreTest, CreatesFiftyThreeTextColumnsInOrderWithNoKey) {
  ConsoleCapture capture;
  create_vesked_table("book");
  EXPECT_EQ(capture.err.str(), "");
  EXPECT_EQ(capture.out.str(), "");
  const std::vector<SqlRow> columns = query_rows(
      "SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_KEY FROM information_schema.COLUMNS WHERE "
      "TABLE_SCHEMA = '" + companion + "' AND TABLE_NAME = 'book' ORDER BY ORDINAL_POSITION");
  // ASSERT stops the case before the loop could index past a shorter column list.
  ASSERT_EQ(columns.size(), vesked_table_columns.size());
  for (std::size_t column = 0; column < columns.size(); ++column) {
    SCOPED_TRACE(std::string(vesked_table_columns[column]));
    EXPECT_EQ(columns[column], (SqlRow{std::string(vesked_table_columns[column]), "text", "YES", ""}));
  }
  EXPECT_TRUE(query_rows("SELECT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + companion +
                         "' AND TABLE_NAME = 'book'")
                  .empty());
  EXPECT_TRUE(rows_of("book").empty());
}

// With IF NOT EXISTS, later calls leave both the stored row and the server's own CREATE text
// exactly as they were.
TEST_F(StoreTest, RepeatedCreationChangesNothing) {
  create_vesked_table("book");
  insert_vesked_row("book", "1", "2", filled_values("v"));
  const std::vector<SqlRow> before = rows_of("book");
  const std::vector<SqlRow> create_before = query_rows("SHOW CREATE TABLE `book`", companion);
  create_vesked_table("book");
  create_vesked_table("book");
  EXPECT_EQ(rows_of("book"), before);
  EXPECT_EQ(query_rows("SHOW CREATE TABLE `book`", companion), create_before);
  EXPECT_EQ(before.size(), 1u);
}

// A same-named table with another layout keeps its single column and its data, and no error is
// reported for it.
TEST_F(StoreTest, ExistingTableWithOtherColumnsIsLeftAlone) {
  run_sql("CREATE TABLE `book` (x INT)", companion);
  run_sql("INSERT INTO `book` VALUES (5)", companion);
  ConsoleCapture capture;
  create_vesked_table("book");
  EXPECT_EQ(capture.err.str(), "");
  EXPECT_EQ(query_rows("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + companion +
                       "' AND TABLE_NAME = 'book'"),
            (std::vector<SqlRow>{{"x"}}));
  EXPECT_EQ(rows_of("book"), (std::vector<SqlRow>{{"5"}}));
}

TEST_F(StoreTest, TableNamesAreUsedExactly) {
  // Names with one and two backticks, a blank, capitals and an injection attempt must each give a
  // table of exactly that name, not a normalised one.
  for (const std::string name : {"with`tick", "two``ticks", "Old Tales", "CamelCase", "x`); DROP TABLE t; --"}) {
    SCOPED_TRACE(name);
    ConsoleCapture capture;
    create_vesked_table(name);
    insert_vesked_row(name, "c", "p", filled_values("v"));
    EXPECT_EQ(capture.err.str(), "");
    EXPECT_TRUE(listed(name));
    EXPECT_EQ(rows_of(name), (std::vector<SqlRow>{expected_row("c", "p", filled_values("v"))}));
  }
  // Five tables for five names show that no name collapsed onto another and no extra table was
  // made.
  EXPECT_EQ(table_names(companion).size(), 5u);
}

// The table has no key, so two equal inserts keep two rows; values given as missing_value_text are
// expected to compare equal to cells holding "NULL".
TEST_F(StoreTest, TwoIdenticalCallsGiveTwoRows) {
  create_vesked_table("book");
  insert_vesked_row("book", "", "", filled_values(std::string(missing_value_text)));
  insert_vesked_row("book", "", "", filled_values(std::string(missing_value_text)));
  const SqlRow row = expected_row("", "", filled_values("NULL"));
  EXPECT_EQ(rows_of("book"), (std::vector<SqlRow>{row, row}));
}

// Each value ends at its first zero byte: "ab\0cd" is stored as "ab", "\0tail" as the empty
// string, and the chapter "3\0x" as "3".
TEST_F(StoreTest, ValuesStopAtTheirFirstZeroByte) {
  create_vesked_table("book");
  DeviceValues values = filled_values("v");
  values[0] = std::string("ab\0cd", 5);
  values[50] = std::string("\0tail", 5);
  insert_vesked_row("book", std::string("3\0x", 3), "4", values);
  values[0] = "ab";
  values[50] = "";
  EXPECT_EQ(rows_of("book"), (std::vector<SqlRow>{expected_row("3", "4", values)}));
}

// Multi-byte UTF-8 in a value must come back unchanged and without any error line.
TEST_F(StoreTest, HighBytesRoundTrip) {
  create_vesked_table("book");
  DeviceValues values = filled_values("v");
  values[0] = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x96";  // valid UTF-8, up to four bytes
  ConsoleCapture capture;
  insert_vesked_row("book", "1", "1", values);
  EXPECT_EQ(capture.err.str(), "");
  EXPECT_EQ(rows_of("book"), (std::vector<SqlRow>{expected_row("1", "1", values)}));
}

// The utf8mb4 companion database under the server's default strict SQL mode refuses a
// byte that is not UTF-8: the row is reported, never stored with the byte changed.
TEST_F(StoreTest, LoneInvalidByteIsRefusedAndReportedOnce) {
  create_vesked_table("book");
  DeviceValues values = filled_values("v");
  values[0] = "a\xFF" "b";
  ConsoleCapture capture;
  insert_vesked_row("book", "1", "1", values);
  EXPECT_TRUE(rows_of("book").empty());
  const std::string error = capture.err.str();
  // There must be exactly one line, naming the table and the database in double quotes and
  // carrying the server's own message.
  EXPECT_EQ(line_count(error), 1) << error;
  EXPECT_NE(error.find("\"book\""), std::string::npos) << error;
  EXPECT_NE(error.find("\"" + companion + "\""), std::string::npos) << error;
  EXPECT_NE(error.find("Incorrect string value"), std::string::npos) << error;
  EXPECT_EQ(capture.out.str(), "");
}

TEST_F(StoreTest, UnreachableServerStoresNothingAndWritesOneLine) {
  create_vesked_table("book");
  settings.mysql_hostname = "127.0.0.2";  // the test server listens on 127.0.0.1 only
  ConsoleCapture capture;
  // Creating a table against the unreachable host prints nothing, and "other" is absent
  // afterwards, so only the insert reports a failure.
  create_vesked_table("other");
  EXPECT_EQ(capture.err.str(), "");
  insert_vesked_row("book", "1", "2", filled_values("v"));
  const std::string error = capture.err.str();
  EXPECT_EQ(line_count(error), 1);
  EXPECT_NE(error.find(companion), std::string::npos);
  EXPECT_NE(error.find("\"book\""), std::string::npos);
  EXPECT_NE(error.find("127.0.0.2"), std::string::npos);
  EXPECT_EQ(capture.out.str(), "");
  EXPECT_TRUE(rows_of("book").empty());
  EXPECT_FALSE(listed("other"));
}

TEST_F(StoreTest, MissingCompanionDatabaseStoresNothingAndWritesOneLine) {
  // With the database missing, create_vesked_table stays silent; only the insert writes a line,
  // and neither call creates the database.
  settings.vesked_database = missing_companion;
  ConsoleCapture capture;
  create_vesked_table("book");
  EXPECT_EQ(capture.err.str(), "");
  insert_vesked_row("book", "1", "2", filled_values("v"));
  const std::string error = capture.err.str();
  EXPECT_EQ(line_count(error), 1);
  EXPECT_NE(error.find(missing_companion), std::string::npos);
  EXPECT_NE(error.find("Unknown database"), std::string::npos);
  EXPECT_TRUE(query_rows("SHOW DATABASES LIKE '" + missing_companion + "'").empty());
}

// No table is created first, so the server refuses the insert and its "doesn't exist" text reaches
// the single error line.
TEST_F(StoreTest, RejectedInsertWritesTheServersReason) {
  ConsoleCapture capture;
  insert_vesked_row("no_such_book", "1", "2", filled_values("v"));
  const std::string error = capture.err.str();
  EXPECT_EQ(line_count(error), 1);
  EXPECT_NE(error.find("\"no_such_book\""), std::string::npos);
  EXPECT_NE(error.find(companion), std::string::npos);
  EXPECT_NE(error.find("doesn't exist"), std::string::npos);
}

// Each case sets the server's global SQL mode for the connections the store opens.
class StoreSqlModeTest : public StoreTest {
 protected:
  // The global mode is read after the base SetUp and restored in TearDown, because the cases
  // change it for the whole server.
  void SetUp() override {
    StoreTest::SetUp();
    const std::vector<SqlRow> mode = query_rows("SELECT @@GLOBAL.sql_mode");
    ASSERT_EQ(mode.size(), 1u);
    // A NULL mode cell is kept as the empty string, which restores as an empty mode.
    saved_mode = mode[0].at(0).value_or("");
  }
  void TearDown() override {
    run_sql("SET GLOBAL sql_mode = '" + saved_mode + "'");
    StoreTest::TearDown();
  }
  std::string saved_mode;
};

TEST_F(StoreSqlModeTest, QuotesBackslashesAndInjectionAreStoredByteForByte) {
  const std::vector<std::string> values_with_trouble = {
      "x\"); DROP TABLE t; --", "x'); DROP TABLE t; --", "a\"b'c\\d", "\"", "'", "\\", "line\nbreak", "cr\r\nlf",
      "back\\nslash", "say \\\"hi\\\"", "`tick`", "tab\there", "ends with \\", "?", "NULL", "",
  };
  // DEFAULT_MODE stands for the saved mode; the other two change how backslashes and double quotes
  // are read in SQL text, which bound values must not feel.
  for (const std::string mode : {"DEFAULT_MODE", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES"}) {
    SCOPED_TRACE(mode);
    if (mode == "DEFAULT_MODE") {
      run_sql("SET GLOBAL sql_mode = '" + saved_mode + "'");
    } else {
      run_sql("SET GLOBAL sql_mode = '" + mode + "'");
    }
    // Recreated after each mode change, so every mode starts from an empty database holding only
    // the decoy table t.
    recreate_database(companion);
    run_sql("CREATE TABLE t (k INT)", companion);
    DeviceValues values = filled_values("NULL");
    // The 16 troublesome strings fill the first values, and the rest stay "NULL".
    for (std::size_t value = 0; value < values_with_trouble.size(); ++value) values[value] = values_with_trouble[value];
    ConsoleCapture capture;
    create_vesked_table("book");
    insert_vesked_row("book", "ch\"1", "p'2", values);
    EXPECT_EQ(capture.err.str(), "");
    EXPECT_EQ(rows_of("book"), (std::vector<SqlRow>{expected_row("ch\"1", "p'2", values)}));
    std::vector<std::string> names = table_names(companion);
    std::sort(names.begin(), names.end());
    // Finding exactly "book" and "t" shows that no value was run as SQL and that the DROP in them
    // never took effect.
    EXPECT_EQ(names, (std::vector<std::string>{"book", "t"}));
  }
}

// Tables are made under raw names, and a call matches only a table equal to its normalised
// argument. For example, "OLD\tTALES" gives "old_tales" and matches, while "Mixed Case" gives
// "mixed_case", which no table is called.
TEST_F(StoreTest, IsBookVeskedMatchesTheNormalisedNameOnly) {
  for (const std::string table : {"old_tales", "old_tales_2", "\xC3\x89t\xC3\xA9", "Mixed Case"}) {
    run_sql("CREATE TABLE " + quoted_sql_name(table) + " (x TEXT)", companion);
  }
  struct VeskedCase {
    std::string table_name;
    bool vesked;
  };
  const VeskedCase cases[] = {
      {"old_tales", true},          {"Old Tales", true},          {"old tales", true},
      {"Old_Tales", true},          {"OLD\tTALES", true},         {"old_tale", false},
      {"old_tales_", false},        {"old_tales_2", true},        {"\xC3\x89t\xC3\xA9", true},
      {"\xC3\xA9t\xC3\xA9", false}, {"Mixed Case", false},        {"mixed_case", false},
      {"", false},
  };
  ConsoleCapture capture;
  for (const VeskedCase& vesked_case : cases) {
    SCOPED_TRACE("table name: " + vesked_case.table_name);
    EXPECT_EQ(is_book_vesked(vesked_case.table_name), vesked_case.vesked);
    // A second identical call must give the same answer.
    EXPECT_EQ(is_book_vesked(vesked_case.table_name), vesked_case.vesked);
  }
  EXPECT_EQ(capture.err.str(), "");
  EXPECT_EQ(capture.out.str(), "");
}

// An empty database is a plain no, with nothing written to standard error.
TEST_F(StoreTest, IsBookVeskedOnAnEmptyDatabaseSaysNoQuietly) {
  ConsoleCapture capture;
  EXPECT_FALSE(is_book_vesked("book"));
  create_vesked_table("book");
  EXPECT_TRUE(is_book_vesked("book"));
  EXPECT_EQ(capture.err.str(), "");
}

// Both a missing database and an unreachable server give false plus one line naming the database,
// even though "book" exists in the real companion.
TEST_F(StoreTest, IsBookVeskedSaysNoAndWhyWhenItCannotList) {
  run_sql("CREATE TABLE `book` (x TEXT)", companion);
  const struct {
    std::string name;
    std::string hostname;
    std::string database;
  } cases[] = {
      {"missing database", "127.0.0.1", missing_companion},
      {"unreachable server", "127.0.0.2", companion},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.name);
    settings.mysql_hostname = failure.hostname;
    settings.vesked_database = failure.database;
    ConsoleCapture capture;
    EXPECT_FALSE(is_book_vesked("book"));
    EXPECT_EQ(line_count(capture.err.str()), 1);
    EXPECT_NE(capture.err.str().find(failure.database), std::string::npos);
    EXPECT_EQ(capture.out.str(), "");
  }
}

// The answer carries literal backslash-n pairs, which the printed text shows as line breaks with
// lower-case labels. Order is the first device value and Metaphor the fourth, hence indexes 0 and
// 3; the empty answer stores a row with empty chapter and paragraph.
TEST_F(StoreTest, ExtractionPrintsAndStoresOneRowPerAnswer) {
  ConsoleCapture capture;
  extract_device_labels("Book One", "3", "7", "Order: a\\nMetaphor: b\\n");
  extract_device_labels("Book One", "", "", "");
  EXPECT_EQ(capture.out.str(), "\norder: a\nmetaphor: b\n\n");
  EXPECT_EQ(capture.err.str(), "");
  DeviceValues first = filled_values("NULL");
  first[0] = "a";
  first[3] = "b";
  EXPECT_EQ(rows_of("Book One"),
            (std::vector<SqlRow>{expected_row("3", "7", first), expected_row("", "", filled_values("NULL"))}));
}

}  // namespace
