/*
 * Drives the console menus through ConsoleCapture, which feeds typed lines to standard input and
 * collects standard output and standard error, and compares whole screens with strings built by
 * the helpers below. Because the settings are one global object, the fixture calls reset_settings
 * before and after each test, and the tests without the fixture call it themselves. Menus run
 * until they are left with 0 or input ends, so each input string ends in a known place. The last
 * tests call parse_book_choice and framed_line directly.
 */
#include "console/console.h"
#include "console/menus.h"
#include "console/settings.h"
#include "console_capture.h"
#include "test_database.h"

#include <gtest/gtest.h>

namespace {

// ANSI cursor home followed by erase display; each screen below begins with it except the MySQL
// settings menu.
const std::string clear = "\x1b[H\x1b[2J";

// The defaults that reset_settings restores. An empty password is printed as nothing, and a set
// password as eight stars, whatever its length.
const std::string fresh_current_settings =
    "Current Settings\n"
    "MySQL Hostname: 127.0.0.1\n"
    "MySQL Username: root\n"
    "MySQL Password: \n"
    "LLM Server Hostname: http://127.0.0.1:11436/api/generate\n"
    "LLM Server Username: Corvan\n"
    "LLM Server Password: \n"
    "LLM Model: llama3.3:latest\n";

// The main menu takes only the exact answers "1", "0" and "01"; the Current Settings block is
// printed under the frame on every drawing.
const std::string fresh_main_menu = clear +
                                    "\n"
                                    "============== Main Menu ===============\n"
                                    "| 1. Books Vesking                     |\n"
                                    "----------------------------------------\n"
                                    "| 0.  MySQL Settings                   |\n"
                                    "| 01. LLM Server Settings              |\n"
                                    "----------------------------------------\n"
                                    "\n" +
                                    fresh_current_settings + "\nYour Selection: ";

// No screen clear at the start, so this menu appears directly below the screen before it. `mask`
// is "" for an empty password and "********" otherwise.
std::string mysql_settings_menu(const std::string& host, const std::string& user, const std::string& mask) {
  return "\n"
         "============ MySQL Settings ============\n"
         "| 1. MySQL Hostname                    |\n"
         "| 2. MySQL Username                    |\n"
         "| 3. MySQL Password                    |\n"
         "----------------------------------------\n"
         "| 0. Back to main menu                 |\n"
         "----------------------------------------\n"
         "\n"
         "MySQL Settings\n"
         "MySQL Hostname: " +
         host + "\nMySQL Username: " + user + "\nMySQL Password: " + mask + "\n\nYour Selection: ";
}

// Its labels ("LLM Hostname") differ from those of the Current Settings block ("LLM Server
// Hostname"), so each test has to build the screen with the right helper.
std::string llm_settings_menu(const std::string& url, const std::string& user, const std::string& mask,
                              const std::string& model) {
  return clear +
         "\n"
         "========== LLM Server Settings ==========\n"
         "| 1. Server Hostname                    |\n"
         "| 2. Server Username                    |\n"
         "| 3. Server Password                    |\n"
         "| 4. Set Model                          |\n"
         "-----------------------------------------\n"
         "| 0. Main Menu                          |\n"
         "-----------------------------------------\n"
         "\n"
         "LLM Server Settings\n"
         "LLM Hostname: " +
         url + "\nLLM Username: " + user + "\nLLM Password: " + mask + "\nLLM Model: " + model +
         "\n\nYour Selection: ";
}

// The whole database-menu screen, with the database server's host shown in Current Settings.
std::string database_menu(const std::string& host) {
  // Each entry is framed to 56 columns. Entry n selects the nth name, and the companion database
  // is "vesked_" followed by that name.
  return clear +
         "\n"
         "======================== Databases =====================\n"
         "| 1. literature                                        |\n"
         "| 2. literature_americas                               |\n"
         "| 3. literature_ancient_asia                           |\n"
         "| 4. literature_ancient_egyptian                       |\n"
         "| 5. literature_ancient_greece                         |\n"
         "| 6. literature_ancient_near_east                      |\n"
         "| 7. literature_ancient_rome                           |\n"
         "| 8. literature_anthropology                           |\n"
         "| 9. literature_articles_and_essays                    |\n"
         "| 10. literature_australia_new_zealand                 |\n"
         "| 11. literature_autobiographies                       |\n"
         "| 12. literature_christian                             |\n"
         "| 13. literature_corpus                                |\n"
         "| 14. literature_esoteric_and_occult                   |\n"
         "| 15. literature_fiction                               |\n"
         "| 16. literature_great_britain                         |\n"
         "| 17. literature_humorous_non_fiction                  |\n"
         "| 18. literature_law_and_crime                         |\n"
         "| 19. literature_law_of_attraction                     |\n"
         "| 20. literature_military_and_war                      |\n"
         "| 21. literature_miscellaneous                         |\n"
         "| 22. literature_philosophy_and_ethics                 |\n"
         "| 23. literature_poetry                                |\n"
         "| 24. literature_politics_and_society                  |\n"
         "| 25. literature_prophecies                            |\n"
         "| 26. literature_psychology                            |\n"
         "| 27. literature_science_and_natural_philosophy        |\n"
         "| 28. literature_sexuality_and_relationships           |\n"
         "| 29. literature_shakespere                            |\n"
         "--------------------------------------------------------\n"
         "\n"
         "Current Settings\n"
         "MySQL Hostname: " +
         host +
         "\n"
         "MySQL Username: root\n"
         "MySQL Password: \n"
         "LLM Server Hostname: http://127.0.0.1:11436/api/generate\n"
         "LLM Server Username: Corvan\n"
         "LLM Server Password: \n"
         "LLM Model: llama3.3:latest\n"
         "\n"
         "Your Selection: ";
}

// Resetting on both sides keeps a test's changes to the global settings from reaching the next
// test, even when an assertion ends it early.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
  void TearDown() override { reset_settings(); }
};

TEST_F(ConsoleTest, FreshStartShowsDefaultsWithEmptyPasswordsMasked) {
  ConsoleCapture capture;
  print_current_settings();
  // Nothing is typed, so the output is exactly this block.
  EXPECT_EQ(capture.out.str(), fresh_current_settings);
}

TEST_F(ConsoleTest, SetPasswordsShowOnlyTheFixedMask) {
  settings.mysql_password = "s3cret";
  settings.llm_server_password = "x";
  ConsoleCapture capture;
  print_current_settings();
  // Both passwords, of different lengths, show the same eight-star mask, and the typed value never
  // appears.
  EXPECT_NE(capture.out.str().find("MySQL Password: ********\n"), std::string::npos);
  EXPECT_NE(capture.out.str().find("LLM Server Password: ********\n"), std::string::npos);
  EXPECT_EQ(capture.out.str().find("s3cret"), std::string::npos);
}

TEST_F(ConsoleTest, MainMenuIsDrawnOnAClearedScreenAndEndsWithInput) {
  ConsoleCapture capture;
  // With no input the menu is drawn once, and the end of input ends the loop.
  run_main_menu();
  EXPECT_EQ(capture.out.str(), fresh_main_menu);
}

TEST_F(ConsoleTest, AnswersThatSelectNothingRedrawTheMainMenu) {
  // Answers with blanks, leading zeros, a trailing blank or any other number select nothing. Each
  // one gives one redraw before the end of input, so two menus are expected.
  for (const char* answer : {"", "1 ", " 1", "00", "001", "10", "2", "01 "}) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    ConsoleCapture capture(std::string(answer) + "\n");
    run_main_menu();
    EXPECT_EQ(capture.out.str(), fresh_main_menu + fresh_main_menu);
  }
}

TEST_F(ConsoleTest, ZeroOpensTheDatabaseSettingsMenuBelowTheMainMenu) {
  // The first "0" opens the MySQL menu, and the second "0" returns to the main menu, which is
  // drawn once more before input ends.
  ConsoleCapture capture("0\n0\n");
  run_main_menu();
  EXPECT_EQ(capture.out.str(),
            fresh_main_menu + mysql_settings_menu("127.0.0.1", "root", "") + fresh_main_menu);
}

TEST_F(ConsoleTest, ZeroOneOpensTheModelServerSettingsMenu) {
  // "01" opens the LLM menu, and "0" leaves it; that menu begins with a clear while the MySQL menu
  // does not.
  ConsoleCapture capture("01\n0\n");
  run_main_menu();
  EXPECT_EQ(capture.out.str(), fresh_main_menu +
                                   llm_settings_menu("http://127.0.0.1:11436/api/generate", "Corvan", "",
                                                     "llama3.3:latest") +
                                   fresh_main_menu);
}

TEST_F(ConsoleTest, DatabaseSettingsChangesAreStoredAsTypedAndShown) {
  // The input is "0" for the MySQL menu, "2" for the username, an empty line that gets the prompt
  // again, "  bob " kept with its blanks, then "3", "pw" and "0". Only a prefix is compared,
  // because the main menu follows.
  ConsoleCapture capture("0\n2\n\n  bob \n3\npw\n0\n");
  run_main_menu();
  EXPECT_EQ(settings.mysql_username, "  bob ");
  EXPECT_EQ(settings.mysql_password, "pw");
  const std::string username_prompt = clear + "\nMySQL Username\n\nYour Selection: ";
  const std::string password_prompt = clear + "\nMySQL Password\n\nYour Selection: ";
  std::string expected = fresh_main_menu + mysql_settings_menu("127.0.0.1", "root", "") + username_prompt +
                         username_prompt + mysql_settings_menu("127.0.0.1", "  bob ", "") + password_prompt +
                         mysql_settings_menu("127.0.0.1", "  bob ", "********");
  // Prompts for MySQL fields start with clear then a line break, so the two username prompts
  // appear back to back.
  EXPECT_EQ(capture.out.str().substr(0, expected.size()), expected);
  EXPECT_NE(capture.out.str().find("MySQL Username:   bob \n"), std::string::npos);
  // The typed password appears nowhere in the output; it is neither echoed nor shown in a menu.
  EXPECT_EQ(capture.out.str().find("pw"), std::string::npos);
}

TEST_F(ConsoleTest, DatabaseSettingsMenuRedrawsBelowWithNoMessage) {
  // Unlike the LLM menu, the MySQL menu redraws on an unknown answer and prints no message. Each
  // answer is followed by "0", and the menu then returns true.
  for (const char* answer : {"4", "01", " 1", ""}) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    ConsoleCapture capture(std::string(answer) + "\n0\n");
    EXPECT_TRUE(run_mysql_settings_menu());
    const std::string menu = mysql_settings_menu("127.0.0.1", "root", "");
    EXPECT_EQ(capture.out.str(), menu + menu);
  }
}

TEST_F(ConsoleTest, ModelServerSettingsMenuSaysInvalidOptionsAndAcceptsSeveralChanges) {
  // The input is "5" (invalid, so a message and a redraw), then "1" with a URL stored unchecked,
  // "4" with a model name containing quotes, "3" with a password, and "0". After each change the
  // menu shows the new value.
  ConsoleCapture capture("5\n1\nhost-only\n4\n\"odd\" model\n3\nhidden\n0\n");
  EXPECT_TRUE(run_llm_server_settings_menu());
  EXPECT_EQ(settings.llm_server_url, "host-only");
  EXPECT_EQ(settings.llm_model, "\"odd\" model");
  EXPECT_EQ(settings.llm_server_password, "hidden");
  // LLM prompts have no line break between clear and the label, unlike the MySQL prompts at 313.
  const std::string url_prompt = clear + "LLM Server Hostname\n\nYour Selection: ";
  const std::string model_prompt = clear + "LLM Model\n\nYour Selection: ";
  const std::string password_prompt = clear + "LLM Server Password\n\nYour Selection: ";
  const std::string defaults = llm_settings_menu("http://127.0.0.1:11436/api/generate", "Corvan", "",
                                                 "llama3.3:latest");
  EXPECT_EQ(capture.out.str(),
            defaults + "Invalid Options...\n" + defaults + url_prompt +
                llm_settings_menu("host-only", "Corvan", "", "llama3.3:latest") + model_prompt +
                llm_settings_menu("host-only", "Corvan", "", "\"odd\" model") + password_prompt +
                llm_settings_menu("host-only", "Corvan", "********", "\"odd\" model"));
}

TEST_F(ConsoleTest, InvalidOptionsForEachAnswerThatSelectsNothing) {
  // "00" and the empty answer are as invalid as "5" here; each one prints "Invalid Options..."
  // once before the redraw.
  for (const char* answer : {"5", "00", ""}) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    ConsoleCapture capture(std::string(answer) + "\n0\n");
    EXPECT_TRUE(run_llm_server_settings_menu());
    const std::string menu = llm_settings_menu("http://127.0.0.1:11436/api/generate", "Corvan", "",
                                               "llama3.3:latest");
    EXPECT_EQ(capture.out.str(), menu + "Invalid Options...\n" + menu);
  }
}

TEST_F(ConsoleTest, EndOfInputEndsEveryPromptWithoutSpinning) {
  // Input ends at each prompt in turn: the main menu, inside the MySQL menu, at the hostname
  // prompt, after an empty hostname, in the LLM menu, at its username prompt, at the database
  // menu, and in the middle of an unterminated line.
  const char* inputs[] = {"", "0\n", "0\n1\n", "0\n1\n\n", "01\n", "01\n2\n", "1\n", "x"};
  for (const char* typed : inputs) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    settings.mysql_hostname = "127.0.0.2";  // nothing listens there: the book list stays silent
    // A menu that spins at end of input runs into the test's time limit with bounded memory.
    ConsoleCapture capture(typed, 1 << 20);
    run_main_menu();
    // Output is capped at 1 << 20 bytes, which is 1048576; a menu that ended properly writes far
    // less than 20000.
    EXPECT_LT(capture.capped_out_text.text.size(), 20000u);
  }
}

TEST(DatabaseMenuTest, ScreenHasTwentyNineFramedEntries) {
  // This suite has no fixture, so it resets the global settings itself.
  reset_settings();
  ConsoleCapture capture;
  run_database_menu();
  EXPECT_EQ(capture.out.str(), database_menu("127.0.0.1"));
}

TEST(DatabaseMenuTest, OnlyExactEntryNumbersSelectADatabase) {
  // Read as numbers, most of these would pick entry 1 or 2.
  for (const char* answer : {"02", " 2", "2 ", "+2", "2\t", "01", " 1", "1 ", "+1", "0", "30", ""}) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    reset_settings();
    settings.mysql_hostname = "127.0.0.2";  // nothing listens there
    ConsoleCapture capture(std::string(answer) + "\n");
    run_database_menu();
    // Each rejected answer leaves the defaults and tries no connection, so standard error stays
    // empty even with the unreachable host.
    EXPECT_EQ(capture.out.str(), database_menu("127.0.0.2") + database_menu("127.0.0.2"));
    EXPECT_EQ(settings.source_database, "literature");
    EXPECT_EQ(settings.vesked_database, "vesked_literature");
    EXPECT_TRUE(capture.err.str().empty());
  }
  struct Case {
    const char* answer;
    const char* source_database;
    const char* vesked_database;
  };
  // Valid entries from the start, middle and end of the list; each sets both the source name and
  // its "vesked_" companion.
  const Case cases[] = {
      {"2", "literature_americas", "vesked_literature_americas"},
      {"23", "literature_poetry", "vesked_literature_poetry"},
      {"29", "literature_shakespere", "vesked_literature_shakespere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    reset_settings();
    settings.mysql_hostname = "127.0.0.2";
    ConsoleCapture capture(std::string(c.answer) + "\n");
    run_database_menu();
    EXPECT_EQ(settings.source_database, c.source_database);
    EXPECT_EQ(settings.vesked_database, c.vesked_database);
  }
  reset_settings();
}

TEST(BookChoiceTest, AnswersNameABookOnlyWhenTheyNumberOne) {
  struct Case {
    const char* answer;
    std::optional<std::size_t> index;
  };
  // An answer names index n when its leading number is below the count (3 here). Leading blanks,
  // one sign and trailing text are allowed, so " 2", "2 books", "\t+1", "-0" and "002" parse. "3"
  // equals the count, and "-1", "x2", a lone sign and "+-1" give nothing, as does an overflowing
  // number.
  const Case cases[] = {
      {"0", 0},          {"2", 2},         {" 2", 2},         {"2 books", 2},   {"\t+1", 1},
      {"-0", 0},         {"002", 2},       {"3", std::nullopt}, {"-1", std::nullopt},
      {"x2", std::nullopt}, {"+", std::nullopt}, {" ", std::nullopt}, {"- 1", std::nullopt},
      {"2147483647", std::nullopt}, {"2147483648", std::nullopt},
      {"99999999999999999999999", std::nullopt}, {"+-1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    EXPECT_EQ(parse_book_choice(c.answer, 3), c.index);
  }
  // With a count of 2147483648 the largest 32-bit signed value is accepted, so it is only out of
  // range when the count is 3.
  EXPECT_EQ(parse_book_choice("2147483647", 2147483648u), std::optional<std::size_t>(2147483647u));
  EXPECT_EQ(parse_book_choice("1500", 2000), std::optional<std::size_t>(1500));
}

TEST(FramedLineTest, PadsToTheMenuWidth) {
  // Two leading characters, 13 of text and 40 blanks, plus the closing bar, make 56.
  EXPECT_EQ(framed_line("1. literature", 56), "| 1. literature" + std::string(40, ' ') + "|");
  EXPECT_EQ(framed_line("1. Books Vesking", 40).size(), 40u);
}

}  // namespace
