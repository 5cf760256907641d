// The real vesk binary driven through its standard input, against the real
// database server and the stand-in model server.
#include "child_process.h"
#include "console/settings.h"
#include "console_capture.h"
#include "extraction/extraction.h"
#include "model/answer.h"
#include "model/exchange.h"
#include "test_database.h"
#include "vesking/prompts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string clear = "\x1b[H\x1b[2J";
const std::string source = "literature_fiction";  // database-menu entry 15
const std::string companion = "vesked_literature_fiction";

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
const std::vector<Paragraph> gamma_rows = {
    {"3", 7, 1, "He was as quiet as a mouse, and \"brave\" as a lion."},
    {"3", 7, 2, "The clock struck twelve."},
    {"3", 8, 3, ""},
};

void create_book(const std::string& database, const std::string& name, const std::vector<Paragraph>& rows) {
  run_sql("CREATE TABLE `" + name + "` (chapter VARCHAR(20), page INT, paragraph INT, text TEXT)", database);
  for (const Paragraph& row : rows) {
    std::string text;
    for (char c : row.text) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    run_sql("INSERT INTO `" + name + "` VALUES ('" + row.chapter + "', " + std::to_string(row.page) + ", " +
                std::to_string(row.number) + ", '" + text + "')",
            database);
  }
}

// What the extraction prints for one paragraph, and the 53 values it stores.
struct ExpectedRow {
  std::string printed;
  std::vector<std::string> stored;
};

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    recreate_database(source);
    recreate_database(companion);
    model_port = free_loopback_port(23000);
    model = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(model_port),
                                      "--model", "llama3.3:latest", "--model", "other-model"});
    ASSERT_TRUE(wait_for_port(model_port, 10)) << "stand-in model server did not start";
    settings.llm_server_url = model_url();
  }
  void TearDown() override {
    stop_model();
    drop_database(source);
    drop_database(companion);
    reset_settings();
  }

  std::string model_url() const { return "http://127.0.0.1:" + std::to_string(model_port) + "/api/generate"; }

  // The lines that point the tool at this test's stand-in and leave it at the main menu.
  std::string use_test_model() const { return "01\n1\n" + model_url() + "\n0\n"; }

  std::string stop_model() {
    if (model.pid > 0) model_log = stop_background_program(model);
    return model_log;
  }

  // Stops the stand-in and counts the requests it logged.
  long requests_logged() {
    stop_model();
    long count = 0;
    for (std::size_t at = model_log.find("received_us="); at != std::string::npos;
         at = model_log.find("received_us=", at + 1)) {
      ++count;
    }
    return count;
  }

  // Asks the stand-in directly and runs the answer through the same chain as the tool.
  ExpectedRow expected_row(std::string_view prompt, const Paragraph& row, bool cleaned) {
    std::string body = build_generate_request_body(settings.llm_model, build_prompt_text(std::string(prompt), row.text));
    std::string answer = extract_response_text(post_generate_request(body));
    if (cleaned) answer = clean_answer_text(answer);
    DeviceValues values = find_device_values(answer);
    ExpectedRow expected;
    {
      ConsoleCapture capture;
      print_found_values(values);
      expected.printed = capture.out.str();
    }
    expected.stored = {row.chapter, std::to_string(row.number)};
    expected.stored.insert(expected.stored.end(), values.begin(), values.end());
    ++direct_requests;
    return expected;
  }

  std::string book_run_lines(const std::string& book, const std::vector<Paragraph>& rows,
                             std::vector<std::vector<std::string>>& stored) {
    std::string lines = "TITLE: " + book + "\n";
    for (const Paragraph& row : rows) {
      ExpectedRow expected = expected_row(book_run_prompt, row, false);
      lines += book + "\nChapter: " + row.chapter + "\nPage Number: " + std::to_string(row.page) +
               "\nParagraph: " + std::to_string(row.number) + "\n" + row.text + "\n" + expected.printed;
      stored.push_back(expected.stored);
    }
    return lines;
  }

  std::string database_run_lines(const std::string& book, const std::vector<Paragraph>& rows,
                                 std::vector<std::vector<std::string>>& stored) {
    std::string lines = "TITLE: " + book + "\n";
    for (const Paragraph& row : rows) {
      ExpectedRow expected = expected_row(database_run_prompt, row, true);
      lines += expected.printed;
      stored.push_back(expected.stored);
    }
    return lines;
  }

  static std::vector<std::vector<std::string>> stored_rows(const std::string& book) {
    std::vector<std::vector<std::string>> rows;
    for (const SqlRow& row : query_rows("SELECT * FROM `" + book + "`", companion)) {
      std::vector<std::string> texts;
      for (const SqlCell& cell : row) texts.push_back(cell.value_or("<SQL NULL>"));
      rows.push_back(texts);
    }
    return rows;
  }

  static ProgramRun run_vesk(const std::string& input) { return run_program({VESK_BINARY}, input); }

  int model_port = 0;
  BackgroundProgram model;
  std::string model_log;
  long direct_requests = 0;
};

TEST_F(EndToEndTest, PickedBookThenEveryOtherBookIsVeskedAndStored) {
  create_book(source, "alpha", alpha_rows);
  create_book(source, "beta", beta_rows);
  create_book(source, "gamma", gamma_rows);

  ProgramRun run = run_vesk(use_test_model() + "1\n15\n2\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  std::vector<std::vector<std::string>> alpha, beta, gamma;
  std::string runs = "0. alpha\n1. beta\n2. gamma\nYour Selection: " + book_run_lines("gamma", gamma_rows, gamma) +
                     database_run_lines("alpha", alpha_rows, alpha) + database_run_lines("beta", beta_rows, beta);

  const std::string menu_end = "LLM Model: llama3.3:latest\n\nYour Selection: ";
  std::size_t first_menu = run.out.find(clear + "\n======================== Databases");
  ASSERT_NE(first_menu, std::string::npos);
  std::size_t runs_start = run.out.find(menu_end, first_menu) + menu_end.size();
  std::size_t second_menu = run.out.find(clear, runs_start);
  ASSERT_NE(second_menu, std::string::npos);
  EXPECT_EQ(run.out.substr(runs_start, second_menu - runs_start), runs);
  EXPECT_EQ(run.out.find(clear + "\n======================== Databases", second_menu), second_menu);

  EXPECT_EQ(stored_rows("gamma"), gamma);
  EXPECT_EQ(stored_rows("alpha"), alpha);
  EXPECT_EQ(stored_rows("beta"), beta);
  EXPECT_EQ(requests_logged(), 6 + direct_requests);
}

TEST_F(EndToEndTest, NamesWithBlanksOrCapitalsAreVeskedAgainByEveryWholeDatabaseRun) {
  create_book(source, "Old Tales", beta_rows);
  create_book(source, "Loud", beta_rows);

  ProgramRun run = run_vesk(use_test_model() + "1\n15\n\n15\n\n");
  EXPECT_EQ(run.exit_status, 0);
  auto count_of = [&](const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = run.out.find(text); at != std::string::npos; at = run.out.find(text, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(count_of("TITLE: Old Tales\n"), 2u);
  EXPECT_EQ(count_of("TITLE: Loud\n"), 2u);
  EXPECT_EQ(stored_rows("Old Tales").size(), 2u);
  EXPECT_EQ(stored_rows("Loud").size(), 2u);

  // Once the companion database lists the normalised names, nothing is sent at all.
  run_sql("CREATE TABLE `old_tales` (a TEXT)", companion);
  run_sql("CREATE TABLE `loud` (a TEXT)", companion);
  long before = requests_logged();
  model = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(model_port)});
  ASSERT_TRUE(wait_for_port(model_port, 10));
  ProgramRun skipped = run_vesk(use_test_model() + "1\n15\n\n");
  EXPECT_EQ(skipped.out.find("TITLE: "), std::string::npos);
  EXPECT_EQ(requests_logged(), 0);
  EXPECT_EQ(before, 4);
}

TEST_F(EndToEndTest, AnUnreachableModelServerStillStoresEveryRowAsNull) {
  create_book(source, "gamma", gamma_rows);
  int closed_port = free_loopback_port(26000);
  ProgramRun run =
      run_vesk("01\n1\nhttp://127.0.0.1:" + std::to_string(closed_port) + "/api/generate\n0\n1\n15\n0\n");
  EXPECT_EQ(run.exit_status, 0);
  const std::string line = "curl_easy_perform() failed: Couldn't connect to server\n";
  std::string expected_err;
  for (int i = 0; i < 3; ++i) expected_err += line;  // one per row; the whole run then passes the book over
  EXPECT_EQ(run.err, expected_err);
  EXPECT_NE(run.out.find("gamma\nChapter: 3\nPage Number: 8\nParagraph: 3\n\n\n"), std::string::npos);
  std::vector<std::vector<std::string>> rows = stored_rows("gamma");
  ASSERT_EQ(rows.size(), 3u);
  for (const std::vector<std::string>& row : rows) {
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
  const std::string menu_end = "LLM Model: llama3.3:latest\n\nYour Selection: ";
  std::size_t first = run.out.find("======================== Databases");
  std::size_t after_answer = run.out.find(menu_end, first) + menu_end.size();
  EXPECT_EQ(run.out.substr(after_answer, clear.size()), clear);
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
  for (const char* answer : {"2", "-1", "x1", "99999999999"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    recreate_database(companion);
    ProgramRun run = run_vesk(use_test_model() + "1\n15\n" + answer + "\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out.find("Chapter: "), std::string::npos);
    EXPECT_NE(run.out.find("Your Selection: TITLE: alpha\n"), std::string::npos);
    EXPECT_NE(run.out.find("TITLE: beta\n"), std::string::npos);
    EXPECT_EQ(stored_rows("alpha").size(), alpha_rows.size());
  }
}

TEST_F(EndToEndTest, MoreThanAThousandBooksAreAllListedAndCanBePicked) {
  for (int i = 0; i <= 1000; ++i) run_sql("CREATE TABLE `book_" + std::to_string(10000 + i) + "` (a TEXT)", source);
  create_book(source, "zz_last", beta_rows);
  ProgramRun run = run_vesk(use_test_model() + "1\n15\n1001\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("\n1000. book_11000\n1001. zz_last\nYour Selection: TITLE: zz_last\nzz_last\nChapter: 2\n"),
            std::string::npos);
  EXPECT_EQ(stored_rows("zz_last").size(), 1u);
}

}  // namespace
