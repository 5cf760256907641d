#include "vesking/prompts.h"
// Placeholder until the prompt texts land.
const std::string_view book_run_prompt = "";
const std::string_view database_run_prompt = "";
SourceRow read_source_row(MYSQL_ROW, const unsigned long*, unsigned int) { return {}; }
std::string escape_json_string_content(std::string text) { return text; }
std::string build_prompt_text(std::string run_prompt, std::string paragraph_text) { return run_prompt + paragraph_text; }
std::string build_generate_request_body(std::string, std::string prompt_text) { return prompt_text; }
