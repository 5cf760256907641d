/*
 * Runs the menu screens of the console, each as a loop that redraws its screen, reads one answer
 * and acts on it. The main menu enters the database menu or the two settings menus. The settings
 * menus find the answer in a table of entries and store the typed value into the matching Settings
 * field through a member pointer. The database menu selects a source database, lets the operator
 * pick one of its tables by number through parse_book_choice, then calls vesk_remaining_books. End
 * of input, seen as nullopt from the read functions, is passed up as false or as a plain return,
 * so that every loop stops.
 */
#include "console/menus.h"

#include "console/console.h"
#include "console/database.h"
#include "console/settings.h"
#include "vesking/runs.h"

#include <charconv>
#include <cstdint>
#include <vector>

// Entry n of the database menu is element n - 1.
const std::string_view source_database_list[source_database_count] = {
    "literature",
    "literature_americas",
    "literature_ancient_asia",
    "literature_ancient_egyptian",
    "literature_ancient_greece",
    "literature_ancient_near_east",
    "literature_ancient_rome",
    "literature_anthropology",
    "literature_articles_and_essays",
    "literature_australia_new_zealand",
    "literature_autobiographies",
    "literature_christian",
    "literature_corpus",
    "literature_esoteric_and_occult",
    "literature_fiction",
    "literature_great_britain",
    "literature_humorous_non_fiction",
    "literature_law_and_crime",
    "literature_law_of_attraction",
    "literature_military_and_war",
    "literature_miscellaneous",
    "literature_philosophy_and_ethics",
    "literature_poetry",
    "literature_politics_and_society",
    "literature_prophecies",
    "literature_psychology",
    "literature_science_and_natural_philosophy",
    "literature_sexuality_and_relationships",
    "literature_shakespere",
};

namespace {

// Each width equals the length of that screen's heading line, for example the LLM heading is 10
// '=' plus " LLM Server Settings " (21) plus 10 '=', which is 41.
constexpr std::size_t main_menu_width = 40;
constexpr std::size_t mysql_menu_width = 40;
constexpr std::size_t llm_menu_width = 41;
constexpr std::size_t database_menu_width = 56;

// One entry of a settings menu: the answer, the framed text, the value prompt's
// title and the field the value goes to.
struct SettingEntry {
  std::string_view answer;
  std::string_view entry_text;
  std::string_view title;
  std::string Settings::*field;
  bool hidden;
};

const SettingEntry mysql_setting_entries[] = {
    {"1", "1. MySQL Hostname", "MySQL Hostname", &Settings::mysql_hostname, false},
    {"2", "2. MySQL Username", "MySQL Username", &Settings::mysql_username, false},
    {"3", "3. MySQL Password", "MySQL Password", &Settings::mysql_password, true},
};

const SettingEntry llm_setting_entries[] = {
    {"1", "1. Server Hostname", "LLM Server Hostname", &Settings::llm_server_url, false},
    {"2", "2. Server Username", "LLM Server Username", &Settings::llm_server_username, false},
    {"3", "3. Server Password", "LLM Server Password", &Settings::llm_server_password, true},
    {"4", "4. Set Model", "LLM Model", &Settings::llm_model, false},
};

std::string rule_line(std::size_t width) {
  return std::string(width, '-');
}

// "0.  " and "01. " are the same width, so the two settings entries line up.
void write_main_menu_screen() {
  write_line("");
  write_line("============== Main Menu ===============");
  write_line(framed_line("1. Books Vesking", main_menu_width));
  write_line(rule_line(main_menu_width));
  write_line(framed_line("0.  MySQL Settings", main_menu_width));
  write_line(framed_line("01. LLM Server Settings", main_menu_width));
  write_line(rule_line(main_menu_width));
  write_line("");
  print_current_settings();
  write_line("");
  write_selection_prompt();
}

// Shows only the MySQL settings instead of the full Current Settings block, and
// run_mysql_settings_menu does not clear the screen before it.
void write_mysql_settings_screen() {
  write_line("");
  write_line("============ MySQL Settings ============");
  for (const SettingEntry& entry : mysql_setting_entries) write_line(framed_line(entry.entry_text, mysql_menu_width));
  write_line(rule_line(mysql_menu_width));
  write_line(framed_line("0. Back to main menu", mysql_menu_width));
  write_line(rule_line(mysql_menu_width));
  write_line("");
  write_line("MySQL Settings");
  write_line("MySQL Hostname: " + settings.mysql_hostname);
  write_line("MySQL Username: " + settings.mysql_username);
  write_line("MySQL Password: " + password_mask(settings.mysql_password));
  write_line("");
  write_selection_prompt();
}

void write_llm_settings_screen() {
  write_line("");
  write_line("========== LLM Server Settings ==========");
  for (const SettingEntry& entry : llm_setting_entries) write_line(framed_line(entry.entry_text, llm_menu_width));
  write_line(rule_line(llm_menu_width));
  write_line(framed_line("0. Main Menu", llm_menu_width));
  write_line(rule_line(llm_menu_width));
  write_line("");
  write_line("LLM Server Settings");
  write_line("LLM Hostname: " + settings.llm_server_url);
  write_line("LLM Username: " + settings.llm_server_username);
  write_line("LLM Password: " + password_mask(settings.llm_server_password));
  write_line("LLM Model: " + settings.llm_model);
  write_line("");
  write_selection_prompt();
}

void write_database_menu_screen() {
  write_line("");
  write_line("======================== Databases =====================");
  // Numbers run from 1 to source_database_count, and each points at the name one position earlier
  // in the list.
  for (int number = 1; number <= source_database_count; ++number) {
    std::string entry = std::to_string(number) + ". ";
    entry += source_database_list[number - 1];
    write_line(framed_line(entry, database_menu_width));
  }
  write_line(rule_line(database_menu_width));
  write_line("");
  print_current_settings();
  write_line("");
  write_selection_prompt();
}

// Linear scan for an exact match of the answer text; nullptr when no entry has that answer.
template <std::size_t N>
const SettingEntry* find_setting_entry(const SettingEntry (&entries)[N], const std::string& answer) {
  for (const SettingEntry& entry : entries) {
    if (answer == entry.answer) return &entry;
  }
  return nullptr;
}

// Asks for the entry's value and stores it; false when input ended.
bool ask_and_store(const SettingEntry& entry, bool blank_line_first) {
  std::optional<std::string> value = ask_setting_value(entry.title, blank_line_first, entry.hidden);
  if (!value) return false;
  // Overwrites the field through the member pointer, so the stored value is available to every
  // reader of settings.
  settings.*entry.field = *value;
  return true;
}

// The database-menu entry number an answer names exactly, or 0.
int database_entry_number(const std::string& answer) {
  for (int number = 1; number <= source_database_count; ++number) {
    if (answer == std::to_string(number)) return number;
  }
  return 0;
}

// Lists the source database's tables on the console and returns their names.
std::vector<std::string> list_books(MYSQL* connection) {
  std::vector<std::string> listed_books;
  MYSQL_RES* result = query_whole_result(connection, show_tables_query);
  if (result == nullptr) return listed_books;
  unsigned int column_count = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    std::string name = column_text(row, mysql_fetch_lengths(result), column_count, 0);
    write_line(std::to_string(listed_books.size()) + ". " + name);
    listed_books.push_back(std::move(name));
  }
  mysql_free_result(result);
  return listed_books;
}

// The same six characters std::isspace accepts in the C locale, tested without any locale lookup.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// After the database menu returns, this function returns too. A settings menu that reports end of
// input ends the loop, and any other answer just redraws the screen.
void run_main_menu() {
  for (;;) {
    clear_screen();
    write_main_menu_screen();
    std::optional<std::string> answer = read_answer_line();
    if (!answer) return;
    if (*answer == "1") {
      run_database_menu();
      return;
    }
    if (*answer == "0" && !run_mysql_settings_menu()) return;
    if (*answer == "01" && !run_llm_server_settings_menu()) return;
  }
}

// Answers that match no entry and are not "0" redraw the screen with no message.
bool run_mysql_settings_menu() {
  for (;;) {
    write_mysql_settings_screen();
    std::optional<std::string> answer = read_answer_line();
    if (!answer) return false;
    if (const SettingEntry* entry = find_setting_entry(mysql_setting_entries, *answer)) {
      if (!ask_and_store(*entry, true)) return false;
    } else if (*answer == "0") {
      return true;
    }
  }
}

// Unlike the MySQL menu, this one clears the screen on each pass and writes a message for an
// unknown answer.
bool run_llm_server_settings_menu() {
  for (;;) {
    clear_screen();
    write_llm_settings_screen();
    std::optional<std::string> answer = read_answer_line();
    if (!answer) return false;
    if (const SettingEntry* entry = find_setting_entry(llm_setting_entries, *answer)) {
      if (!ask_and_store(*entry, false)) return false;
    } else if (*answer == "0") {
      return true;
    } else {
      write_line("Invalid Options...");
    }
  }
}

// An empty line asks again; only a non-empty line or the end of input leaves the loop.
std::optional<std::string> ask_setting_value(std::string_view title, bool blank_line_first, bool hidden) {
  for (;;) {
    clear_screen();
    if (blank_line_first) write_line("");
    write_line(title);
    write_line("");
    write_selection_prompt();
    std::optional<std::string> answer = hidden ? read_hidden_answer_line() : read_answer_line();
    if (!answer || !answer->empty()) return answer;
  }
}

// An answer naming no database redraws the menu. A chosen database becomes current through
// select_source_database before the book list is read from it.
void run_database_menu() {
  for (;;) {
    clear_screen();
    write_database_menu_screen();
    std::optional<std::string> answer = read_answer_line();
    if (!answer) return;
    int number = database_entry_number(*answer);
    if (number == 0) continue;
    select_source_database(std::string(source_database_list[number - 1]));
    if (!choose_and_vesk_book()) return;
    vesk_remaining_books();
  }
}

// A failed connection is reported and still returns true, so the database menu goes on. The
// connection is closed before the choice is read. An empty answer or an invalid number vesks
// nothing.
bool choose_and_vesk_book() {
  MYSQL* connection = open_mysql_connection_or_report(settings.source_database);
  if (connection == nullptr) return true;
  std::vector<std::string> listed_books = list_books(connection);
  mysql_close(connection);
  write_selection_prompt();
  std::optional<std::string> answer = read_answer_line();
  if (!answer) return false;
  if (answer->empty()) return true;
  if (std::optional<std::size_t> index = parse_book_choice(*answer, listed_books.size())) {
    vesk_book(listed_books[*index]);
  }
  return true;
}

// Accepts optional C-locale spaces, one optional sign and then digits, and ignores anything after
// them. With 5 listed books, " +2" gives 2, "3x" gives 3, "-0" gives 0, and "-1", "5" or "+ 1"
// give nothing.
std::optional<std::size_t> parse_book_choice(const std::string& answer, std::size_t listed_count) {
  std::size_t start = 0;
  while (start < answer.size() && is_c_space(answer[start])) ++start;
  bool negative = false;
  if (start < answer.size() && (answer[start] == '+' || answer[start] == '-')) {
    negative = answer[start] == '-';
    ++start;
  }
  // A digit must follow the sign, since from_chars into an unsigned value accepts no sign.
  if (start == answer.size() || answer[start] < '0' || answer[start] > '9') return std::nullopt;
  std::uint64_t number = 0;
  const char* first = answer.data() + start;
  std::from_chars_result parsed = std::from_chars(first, answer.data() + answer.size(), number);
  // Out-of-range digit strings fail inside from_chars. Values above INT32_MAX are rejected before
  // the list size is checked.
  if (parsed.ec != std::errc() || number > INT32_MAX) return std::nullopt;
  if (negative && number != 0) return std::nullopt;
  if (number >= listed_count) return std::nullopt;
  return static_cast<std::size_t>(number);
}
