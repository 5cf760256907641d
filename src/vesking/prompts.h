// The fixed instruction prompts and the text building that turns one paragraph
// row into the JSON body of one generate request. Pure functions only.
#pragma once

#include <mysql.h>

#include <string>
#include <string_view>

// The first four columns of a book's row, as text.
struct SourceRow {
  std::string chapter;
  std::string page_number;  // shown by the single-book run, stored nowhere
  std::string paragraph_number;
  std::string paragraph_text;
};

// Backslash and "n": the JSON escape of a line break, already in string-content form.
inline constexpr std::string_view escaped_newline = "\\n";

// The single-book run's instruction prompt, already JSON-escaped (771 characters).
extern const std::string_view book_run_prompt;

// The whole-database run's instruction prompt, already JSON-escaped (771 characters).
extern const std::string_view database_run_prompt;

// A SourceRow from a fetched row; absent, NULL or missing columns read as empty,
// and each column is cut at its first zero byte.
SourceRow read_source_row(MYSQL_ROW row, const unsigned long* lengths, unsigned int column_count);

// `text` escaped as JSON string content.
std::string escape_json_string_content(std::string text);

// The run's prompt, the escaped paragraph text, then escaped_newline.
std::string build_prompt_text(std::string run_prompt, std::string paragraph_text);

// The generate request body for `model_name` and a prompt text from build_prompt_text.
std::string build_generate_request_body(std::string model_name, std::string prompt_text);
