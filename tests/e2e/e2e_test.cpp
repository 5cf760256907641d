// The real vesk binary driven through its standard input, against the real
// database server and the stand-in model server (or a scripted one).
#include "child_process.h"
#include "expected_prompts.h"
#include "extraction/expected_devices.h"
#include "http_test_server.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Cursor home then erase display, which begins every full screen the binary draws.
const std::string clear = "\x1b[H\x1b[2J";
const std::string source = "literature_fiction";  // database-menu entry 15
// The database where the runs store their answers, named "vesked_" followed by the source name.
const std::string companion = "vesked_literature_fiction";

// One row of a book table, in the column order create_book uses: chapter, page, paragraph number,
// text.
struct Paragraph {
  std::string chapter;
  int page;
  int number;
  std::string text;
};

const std::vector<Paragraph> alpha_rows = {
    {"1", 3, 1, "\"Come in,\" she said, and the wind howled like a wolf."},
    {"1", 3, 2, "Silver snow settled softly on the sleeping street."},
};
const std::vector<Paragraph> beta_rows = {
    {"2", 10, 1, "Was it worth the price? Nobody knew."},
};
// The last row has empty text; it is still sent, printed and stored.
const std::vector<Paragraph> gamma_rows = {
    {"3", 7, 1, "He was as quiet as a mouse, and \"brave\" as a lion."},
    {"3", 7, 2, "The clock struck twelve."},
    {"3", 8, 3, ""},
};

// What the runs print for these paragraphs, from the stand-in's fixed answers. The
// single-book run keeps the answer's JSON escapes; the whole-database run's cleaning
// drops every backslash, so "\n" becomes "n" and no longer ends a value there, and a
// value then runs to the next header word. "Alitteration" has no mark and is taken
// four times, from one byte before its value; "**Imagery**" is a star header, taken
// three times, from its colon.
const std::string gamma_book_run = R"--(TITLE: gamma
gamma
Chapter: 3
Page Number: 7
Paragraph: 1
He was as quiet as a mouse, and "brave" as a lion.

order: the paragraph runs in 1 sentence of 12 words.
dialogue: a character speaks the words \"brave\".
simile: \"as quiet as\" makes a comparison.
gamma
Chapter: 3
Page Number: 7
Paragraph: 2
The clock struck twelve.

order: the paragraph runs in 1 sentence of 4 words.
gamma
Chapter: 3
Page Number: 8
Paragraph: 3


)--";

// The whole-database run prints no row header; each paragraph's output starts with the blank line
// before its labels.
const std::string alpha_database_run = R"--(TITLE: alpha

order: the paragraph runs in 1 sentence of 11 words.n
dialogue: a character speaks the words "Come in,".n
alitteration:  "she said" repeats the letter s.n "she said" repeats the letter s.n "she said" repeats the letter s.n "she said" repeats the letter s.n
simile: "howled like a" compares one thing with another.n

order: the paragraph runs in 1 sentence of 8 words.n
imagery: : the colour "Silver" paints the scene.n: the colour "Silver" paints the scene.n: the colour "Silver" paints the scene.n
alitteration:  "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n**
setting: the scene is placed by the word "street".n
)--";

const std::string beta_database_run = R"--(TITLE: beta

order: the paragraph runs in 2 sentences of 7 words.n
rhetoric: the question "Was it worth the price?" is asked for effect.n
)--";

// The 53 columns of every companion table, in order: chapter, paragraph, then the devices.
const std::vector<std::string> companion_columns = [] {
  // Two key columns followed by one column for each expected device in order; the existing comment
  // gives 53 in all.
  std::vector<std::string> columns = {"chapter", "paragraph"};
  for (const ExpectedDevice& device : expected_devices) columns.emplace_back(device.column_name);
  return columns;
}();

using Row = std::vector<std::string>;

// A stored row in full: chapter and paragraph, the found values by column, "NULL" in every other column.
Row stored_row(const std::string& chapter, const std::string& paragraph,
               const std::vector<std::pair<std::string, std::string>>& found = {}) {
  // Every device column starts as "NULL" and is overwritten only for the given pairs.
  Row row(companion_columns.size(), "NULL");
  row[0] = chapter;
  row[1] = paragraph;
  for (const auto& [column, value] : found) {
    // The search starts after chapter and paragraph, so a device name never lands in a key column.
    auto at = std::find(companion_columns.begin() + 2, companion_columns.end(), column);
    if (at == companion_columns.end()) {
      // An unknown column fails the test but still returns a row, so the comparison also reports
      // what differs.
      ADD_FAILURE() << "no device column " << column;
      continue;
    }
    row[static_cast<std::size_t>(at - companion_columns.begin())] = value;
  }
  return row;
}

// The stored paragraph column is the paragraph number; the page number is not kept.
const std::vector<Row> gamma_book_rows = {
    stored_row("3", "1",
               {{"order", "the paragraph runs in 1 sentence of 12 words."},
                {"dialogue", R"(a character speaks the words \"brave\".)"},
                {"simile", R"(\"as quiet as\" makes a comparison.)"}}),
    stored_row("3", "2", {{"order", "the paragraph runs in 1 sentence of 4 words."}}),
    stored_row("3", "3"),
};

const std::vector<Row> alpha_database_rows = {
    stored_row("1", "1",
               {{"order", "the paragraph runs in 1 sentence of 11 words.n"},
                {"dialogue", R"(a character speaks the words "Come in,".n)"},
                {"alitteration",
                 R"( "she said" repeats the letter s.n "she said" repeats the letter s.n "she said" repeats the letter s.n "she said" repeats the letter s.n)"},
                {"simile", R"("howled like a" compares one thing with another.n)"}}),
    stored_row("1", "2",
               {{"order", "the paragraph runs in 1 sentence of 8 words.n"},
                {"imagery",
                 R"(: the colour "Silver" paints the scene.n: the colour "Silver" paints the scene.n: the colour "Silver" paints the scene.n)"},
                {"alitteration",
                 R"( "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n** "Silver snow" repeats the letter s.n**)"},
                {"setting", R"(the scene is placed by the word "street".n)"}}),
};

const std::vector<Row> beta_database_rows = {
    stored_row("2", "1",
               {{"order", "the paragraph runs in 2 sentences of 7 words.n"},
                {"rhetoric", R"(the question "Was it worth the price?" is asked for effect.n)"}}),
};

// Table names go through quoted_sql_name. In the text, quotes and backslashes are escaped for the
// SQL literal, so the paragraph is stored exactly as written; chapters are inserted as they are
// and must contain no quote.
void create_book(const std::string& database, const std::string& name, const std::vector<Paragraph>& rows) {
  run_sql("CREATE TABLE " + quoted_sql_name(name) + " (chapter VARCHAR(20), page INT, paragraph INT, text TEXT)", database);
  for (const Paragraph& row : rows) {
    std::string text;
    for (char c : row.text) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    run_sql("INSERT INTO " + quoted_sql_name(name) + " VALUES ('" + row.chapter + "', " + std::to_string(row.page) + ", " +
                std::to_string(row.number) + ", '" + text + "')",
            database);
  }
}

// What vesk wrote after the operator's answer to the `index`-th database menu (from 0), up to the next screen clear.
std::string after_database_menu(const std::string& out, int index) {
  // Each database menu starts with this header and ends with the LLM Model line and the prompt.
  const std::string menu_start = clear + "\n======================== Databases";
  const std::string menu_end = "LLM Model: llama3.3:latest\n\nYour Selection: ";
  std::size_t at = 0;
  // Skips past the first index + 1 menu headers; in the first test, index 1 is the second database
  // menu.
  for (int i = 0; i <= index; ++i) {
    at = out.find(menu_start, at);
    if (at == std::string::npos) return "<no database menu " + std::to_string(i) + ">";
    at += menu_start.size();
  }
  // The operator's answer is not echoed, so what follows the prompt is the book list and the runs'
  // output.
  std::size_t begin = out.find(menu_end, at);
  if (begin == std::string::npos) return "<database menu " + std::to_string(index) + " unfinished>";
  begin += menu_end.size();
  // The next clear is where the next screen starts, usually the database menu drawn again.
  std::size_t end = out.find(clear, begin);
  // The marker strings make a failed EXPECT_EQ show which step found nothing.
  if (end == std::string::npos) return "<no screen clear after database menu " + std::to_string(index) + ">";
  return out.substr(begin, end - begin);
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search goes on from at + 1, so overlapping occurrences are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class EndToEndTest : public ::testing::Test {
 protected:
  // Both databases start empty, so no book is counted as vesked before the test creates it.
  void SetUp() override {
    recreate_database(source);
    recreate_database(companion);
    model_port = free_loopback_port(23000);
    // The server answers for two model names, so a test can switch the model in the menus.
    model = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(model_port),
                                      "--model", "llama3.3:latest", "--model", "other-model"});
    ASSERT_TRUE(wait_for_port(model_port, 10)) << "stand-in model server did not start";
  }
  void TearDown() override {
    // The model server is stopped before the databases are dropped; stopping again keeps the saved
    // log.
    stop_model();
    drop_database(source);
    drop_database(companion);
  }

  std::string model_url() const { return "http://127.0.0.1:" + std::to_string(model_port) + "/api/generate"; }

  // The lines that point the tool at this test's stand-in and leave it at the main menu.
  std::string use_test_model() const { return "01\n1\n" + model_url() + "\n0\n"; }

  std::string stop_model() {
    // pid is checked so that a second stop returns the log from the first one.
    if (model.pid > 0) model_log = stop_background_program(model);
    return model_log;
  }

  // Stops the stand-in and counts the requests it logged.
  long requests_logged() {
    stop_model();
    // Each request the server logs contains "received_us=" once, so the count equals the requests
    // it received.
    return static_cast<long>(count_of(model_log, "received_us="));
  }

  static std::vector<Row> stored_rows(const std::string& book) {
    std::vector<Row> rows;
    for (const SqlRow& row : query_rows("SELECT * FROM " + quoted_sql_name(book), companion)) {
      Row texts;
      // SQL NULL becomes "<SQL NULL>", so it differs from a cell holding the text "NULL".
      for (const SqlCell& cell : row) texts.push_back(cell.value_or("<SQL NULL>"));
      rows.push_back(texts);
    }
    return rows;
  }

  static ProgramRun run_vesk(const std::string& input) { return run_program({VESK_BINARY}, input); }

  int model_port = 0;
  BackgroundProgram model;
  std::string model_log;
};

TEST_F(EndToEndTest, PickedBookThenEveryOtherBookIsVeskedAndStored) {
  create_book(source, "alpha", alpha_rows);
  create_book(source, "beta", beta_rows);
  create_book(source, "gamma", gamma_rows);

  // Picking gamma again at the redrawn menu vesks it again; the whole run then finds nothing left.
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n2\n15\n2\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  const std::string list = "0. alpha\n1. beta\n2. gamma\nYour Selection: ";
  EXPECT_EQ(after_database_menu(run.out, 0), list + gamma_book_run + alpha_database_run + beta_database_run);
  EXPECT_EQ(after_database_menu(run.out, 1), list + gamma_book_run);
  // Two menus answered and a third drawn before input ended.
  EXPECT_EQ(count_of(run.out, clear + "\n======================== Databases"), 3u);

  std::vector<Row> gamma_twice = gamma_book_rows;
  gamma_twice.insert(gamma_twice.end(), gamma_book_rows.begin(), gamma_book_rows.end());
  // The second pick appends another three rows, so gamma holds six.
  EXPECT_EQ(stored_rows("gamma"), gamma_twice);
  EXPECT_EQ(stored_rows("alpha"), alpha_database_rows);
  EXPECT_EQ(stored_rows("beta"), beta_database_rows);
  // Three gamma rows, two alpha rows, one beta row, then three more gamma rows: nine requests.
  EXPECT_EQ(requests_logged(), 3 + 2 + 1 + 3);
}

TEST_F(EndToEndTest, EachRunSendsItsOwnPromptWithTheEscapedParagraph) {
  // This paragraph holds quotes and a real line break; the next holds a tab and a backslash, so
  // both escapes appear in the request bodies.
  create_book(source, "one", {{"1", 1, 1, "She said \"stay\"\nand left."}});
  create_book(source, "two", {{"1", 1, 1, "A tab\there and a back\\slash."}});
  const std::string reply = R"({"model":"llama3.3:latest","response":"Order: fine","done":true})";
  // Two scripted replies, one for each expected request.
  HttpTestServer server({reply_in_pieces(200, {reply}), reply_in_pieces(200, {reply})});
  ASSERT_GE(server.listen_fd, 0);

  // "0" picks "one" for the single-book run, and the whole-database run then sends "two".
  ProgramRun run = run_vesk("01\n1\n" + http_test_server_url(server, "/api/generate") + "\n0\n1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  std::vector<RecordedRequest> requests = recorded_requests(server);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/generate");
  const std::string body_start = R"({"model": "llama3.3:latest", "prompt": ")";
  // Each body has the model, then the prompt (run prompt + escaped paragraph + escaped line
  // break), then "stream": false.
  EXPECT_EQ(requests[0].body, body_start + std::string(expected_book_run_prompt) +
                                  R"(She said \"stay\"\nand left.\n", "stream": false})");
  EXPECT_EQ(requests[1].body, body_start + std::string(expected_database_run_prompt) +
                                  R"(A tab\there and a back\\slash.\n", "stream": false})");
  // The header "Order" fills the lowercase order column.
  EXPECT_EQ(stored_rows("one"), std::vector<Row>{stored_row("1", "1", {{"order", "fine"}})});
  EXPECT_EQ(stored_rows("two"), std::vector<Row>{stored_row("1", "1", {{"order", "fine"}})});
}

TEST_F(EndToEndTest, AnEmptySourceDatabaseListsNoBookAndVesksNothing) {
  // No tables, so the book list is empty, "0" names nothing, and the whole-database run finds
  // nothing.
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Only the prompt follows the menu: no list lines, no titles.
  EXPECT_EQ(after_database_menu(run.out, 0), "Your Selection: ");
  EXPECT_EQ(table_names(companion), std::vector<std::string>{});
  EXPECT_EQ(requests_logged(), 0);
}

TEST_F(EndToEndTest, ABacktickInABookNameIsReadAndStoredUnderThatName) {
  create_book(source, "o`brien", beta_rows);
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(after_database_menu(run.out, 0), R"--(0. o`brien
Your Selection: TITLE: o`brien
o`brien
Chapter: 2
Page Number: 10
Paragraph: 1
Was it worth the price? Nobody knew.

order: the paragraph runs in 2 sentences of 7 words.
rhetoric: the question \"Was it worth the price?\" is asked for effect.
)--");
  // The companion table keeps the backtick in its name.
  EXPECT_EQ(table_names(companion), std::vector<std::string>{"o`brien"});
  EXPECT_EQ(stored_rows("o`brien"),
            std::vector<Row>{stored_row("2", "1",
                                        {{"order", "the paragraph runs in 2 sentences of 7 words."},
                                         {"rhetoric", R"(the question \"Was it worth the price?\" is asked for effect.)"}})});
}

// Answers that repeat a header which ends no value would make values that grow with the
// square of the answer: such a paragraph is reported, and the run goes on as before.
TEST_F(EndToEndTest, AnAnswerWhoseValuesWouldBeTooLargeIsReportedAndTheRunGoesOn) {
  // "marked" is picked with "0" and goes through the single-book run; "starred" goes through the
  // whole-database run, which is why its stored row ends in ".n".
  create_book(source, "marked",
              {{"4", 1, 1, "The clock struck twelve."},
               {"4", 1, 2, "@repeat 92000 Figurative Language: x "},
               {"4", 2, 3, "Was it worth the price? Nobody knew."}});
  create_book(source, "starred", {{"5", 1, 1, "@repeat 68000 Characterization*"}, {"5", 1, 2, "The clock struck twelve."}});
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  // 4000 headers, each copying everything after it: 23 * 4000 * 4001 / 2 - 21 * 4000 bytes;
  // a star header counts three times: 3 * (17 * (4000 * 4001 / 2 - 1) - 18 * 3999) bytes.
  EXPECT_EQ(run.err,
            "Row not stored in table \"marked\" of database \"vesked_literature_fiction\" on 127.0.0.1: chapter 4, "
            "paragraph 2: its device values come to 183962000 bytes, over the limit of 67108864 bytes\n"
            "Row not stored in table \"starred\" of database \"vesked_literature_fiction\" on 127.0.0.1: chapter 5, "
            "paragraph 1: its device values come to 407886003 bytes, over the limit of 67108864 bytes\n");
  // The paragraph that is too large prints its header and text but no labels, and the next
  // paragraph is still vesked.
  EXPECT_EQ(after_database_menu(run.out, 0), R"--(0. marked
1. starred
Your Selection: TITLE: marked
marked
Chapter: 4
Page Number: 1
Paragraph: 1
The clock struck twelve.

order: the paragraph runs in 1 sentence of 4 words.
marked
Chapter: 4
Page Number: 1
Paragraph: 2
@repeat 92000 Figurative Language: x 
marked
Chapter: 4
Page Number: 2
Paragraph: 3
Was it worth the price? Nobody knew.

order: the paragraph runs in 2 sentences of 7 words.
rhetoric: the question \"Was it worth the price?\" is asked for effect.
TITLE: starred

order: the paragraph runs in 1 sentence of 4 words.n
)--");
  // Paragraph 2 is absent, and paragraphs 1 and 3 are stored around it.
  EXPECT_EQ(stored_rows("marked"),
            (std::vector<Row>{
                stored_row("4", "1", {{"order", "the paragraph runs in 1 sentence of 4 words."}}),
                stored_row("4", "3",
                           {{"order", "the paragraph runs in 2 sentences of 7 words."},
                            {"rhetoric", R"(the question \"Was it worth the price?\" is asked for effect.)"}})}));
  EXPECT_EQ(stored_rows("starred"),
            std::vector<Row>{stored_row("5", "2", {{"order", "the paragraph runs in 1 sentence of 4 words.n"}})});
}

TEST_F(EndToEndTest, NamesWithBlanksOrCapitalsAreVeskedAgainByEveryWholeDatabaseRun) {
  create_book(source, "Old Tales", beta_rows);
  create_book(source, "Loud", beta_rows);

  // Each empty answer picks no book, so only the whole-database run vesks; it is done twice, and
  // each time both books are vesked again.
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n\n15\n\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(count_of(run.out, "TITLE: Old Tales\n"), 2u);
  EXPECT_EQ(count_of(run.out, "TITLE: Loud\n"), 2u);
  EXPECT_EQ(stored_rows("Old Tales").size(), 2u);
  EXPECT_EQ(stored_rows("Loud").size(), 2u);

  // Once the companion database lists the normalised names, nothing is sent at all.
  run_sql("CREATE TABLE `old_tales` (a TEXT)", companion);
  run_sql("CREATE TABLE `loud` (a TEXT)", companion);
  // requests_logged stops the model server, so a new one is started on the same port before the
  // next run.
  long before = requests_logged();
  model = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(model_port)});
  ASSERT_TRUE(wait_for_port(model_port, 10));
  ProgramRun skipped = run_vesk(use_test_model() + "1\n15\n\n");
  EXPECT_EQ(skipped.out.find("TITLE: "), std::string::npos);
  EXPECT_EQ(requests_logged(), 0);
  // Two books, one row each, over two runs: four requests.
  EXPECT_EQ(before, 4);
}

TEST_F(EndToEndTest, AnUnreachableModelServerStillStoresEveryRowAsNull) {
  create_book(source, "gamma", gamma_rows);
  // A free port that no one listens on, so every request fails to connect.
  int closed_port = free_loopback_port(26000);
  ProgramRun run =
      run_vesk("01\n1\nhttp://127.0.0.1:" + std::to_string(closed_port) + "/api/generate\n0\n1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  const std::string line = "curl_easy_perform() failed: Couldn't connect to server\n";
  std::string expected_err;
  for (int i = 0; i < 3; ++i) expected_err += line;  // one per row; the whole run then passes the book over
  EXPECT_EQ(run.err, expected_err);
  // The empty paragraph prints two blank lines: its empty text, then the blank line before its
  // missing answer.
  EXPECT_NE(run.out.find("gamma\nChapter: 3\nPage Number: 8\nParagraph: 3\n\n\n"), std::string::npos);
  std::vector<std::vector<std::string>> rows = stored_rows("gamma");
  ASSERT_EQ(rows.size(), 3u);
  for (const std::vector<std::string>& row : rows) {
    // Rows are stored even with no answer, with all 53 columns present and every device column
    // "NULL".
    ASSERT_EQ(row.size(), 53u);
    EXPECT_TRUE(std::all_of(row.begin() + 2, row.end(), [](const std::string& v) { return v == "NULL"; }));
  }
  EXPECT_EQ(rows[0][0], "3");
  EXPECT_EQ(rows[2][1], "3");
}

TEST_F(EndToEndTest, AnUnreachableDatabaseServerPrintsNothingAndRedrawsTheMenu) {
  create_book(source, "gamma", gamma_rows);
  ProgramRun run = run_vesk(use_test_model() + "0\n1\n127.0.0.2\n0\n1\n15\n");
  EXPECT_EQ(run.exit_status, 0);
  // Empty, because the next screen clear follows the prompt directly.
  EXPECT_EQ(after_database_menu(run.out, 0), "");
  EXPECT_EQ(run.out.find("TITLE: "), std::string::npos);
  const std::string line = "Cannot connect to database \"literature_fiction\" on 127.0.0.2: ";
  std::size_t lines = 0;
  for (std::size_t at = run.err.find(line); at != std::string::npos; at = run.err.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u);  // the book list and the whole-database run
  EXPECT_EQ(requests_logged(), 0);
}

TEST_F(EndToEndTest, TypedSettingsReachTheNextConnectionAndRequest) {
  create_book(source, "beta", beta_rows);
  // A wrong password for the reading account is refused by the server.
  ProgramRun refused = run_vesk("0\n2\nvesk_reader\n3\nwrong\n0\n1\n15\n");
  EXPECT_NE(refused.err.find("Access denied for user 'vesk_reader'"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("0. beta"), std::string::npos);
  EXPECT_EQ(refused.out.find("wrong"), std::string::npos);

  // The right one lists the books; the model name typed reaches the request.
  ProgramRun listed =
      run_vesk(use_test_model() + "01\n4\nother-model\n0\n0\n2\nvesk_reader\n3\nreader-password\n0\n1\n15\n0\n");
  EXPECT_NE(listed.out.find("Your Selection: 0. beta\nYour Selection: TITLE: beta\n"), std::string::npos);
  EXPECT_EQ(listed.out.find("reader-password"), std::string::npos);
  stop_model();
  EXPECT_NE(model_log.find("model=other-model "), std::string::npos) << model_log;
  EXPECT_EQ(model_log.find("model=llama3.3:latest "), std::string::npos) << model_log;
  // The reading account may not create tables, so every row not stored says so.
  EXPECT_NE(listed.err.find("vesked_literature_fiction"), std::string::npos) << listed.err;
}

TEST_F(EndToEndTest, AnAnswerThatNamesNoListedBookVesksOnlyTheWholeDatabase) {
  create_book(source, "alpha", alpha_rows);
  create_book(source, "beta", beta_rows);
  // "2" is out of range for two books, and "-1", "x1" and an overflowing number name nothing, so
  // only the whole-database run vesks.
  for (const char* answer : {"2", "-1", "x1", "99999999999"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    // The companion database is recreated on each pass so that alpha is counted as unvesked again.
    recreate_database(companion);
    ProgramRun run = run_vesk(use_test_model() + "1\n15\n" + answer + "\n");
    EXPECT_EQ(run.exit_status, 0);
    // "Chapter: " is printed only by the single-book run, so its absence shows that no book was
    // picked.
    EXPECT_EQ(run.out.find("Chapter: "), std::string::npos);
    EXPECT_NE(run.out.find("Your Selection: TITLE: alpha\n"), std::string::npos);
    EXPECT_NE(run.out.find("TITLE: beta\n"), std::string::npos);
    EXPECT_EQ(stored_rows("alpha").size(), alpha_rows.size());
  }
}

TEST_F(EndToEndTest, MoreThanAThousandBooksAreAllListedAndCanBePicked) {
  // 1001 tables from book_10000 to book_11000, then zz_last sorted after them at index 1001.
  for (int i = 0; i <= 1000; ++i) run_sql("CREATE TABLE `book_" + std::to_string(10000 + i) + "` (a TEXT)", source);
  create_book(source, "zz_last", beta_rows);
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n1001\n");
  EXPECT_EQ(run.exit_status, 0);
  // List numbers go past 1000 without change in their format, and "1001" picks the last book.
  EXPECT_NE(run.out.find("\n1000. book_11000\n1001. zz_last\nYour Selection: TITLE: zz_last\nzz_last\nChapter: 2\n"),
            std::string::npos);
  EXPECT_EQ(stored_rows("zz_last").size(), 1u);
}

}  // namespace
