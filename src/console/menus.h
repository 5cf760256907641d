// The menus of the console: the main menu, the database menu with its book
// choice, and the two settings menus. Each returns early when input ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number of source databases the database menu offers.
inline constexpr int source_database_count = 29;

// The 29 source database names, entry 1 first.
extern const std::string_view source_database_list[source_database_count];

// The main-menu loop; returns only when input ends.
void run_main_menu();

// The database menu; returns only when input ends.
void run_database_menu();

// Lists the books of the current source database, reads a choice and vesks that
// book; false when input ended at the choice.
bool choose_and_vesk_book();

// The database settings menu; true when left with "0", false when input ended.
bool run_mysql_settings_menu();

// The model-server settings menu; true when left with "0", false when input ended.
bool run_llm_server_settings_menu();

// Asks for one value under `title` until a non-empty line comes; nothing when input ended.
// `blank_line_first` writes an empty line under the cleared screen; `hidden` reads without echo.
std::optional<std::string> ask_setting_value(std::string_view title, bool blank_line_first, bool hidden);

// The book index an answer names, when it is the number of one of `listed_count` books.
std::optional<std::size_t> parse_book_choice(const std::string& answer, std::size_t listed_count);
