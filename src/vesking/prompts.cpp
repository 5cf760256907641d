/*
 * Holds the two fixed prompts and builds the JSON body of a generate request. A source row's first
 * four columns become a SourceRow; build_prompt_text escapes a paragraph text and places it
 * between a run prompt and escaped_newline, and build_generate_request_body wraps the escaped
 * model name and that prompt text in a request with streaming off. The body builder inserts the
 * prompt text unescaped, so it must already be JSON string content, as build_prompt_text makes it.
 */
#include "vesking/prompts.h"

#include "console/database.h"

#include <utility>

// Both prompts are sent as written: already in JSON string form, ending in two escaped line breaks.
const std::string_view book_run_prompt =
    "Given the following paragraph of literature label literature devices: Order, parallel plot, epigraph, "
    "metaphor, irony, similies, narration, plot, foils, dialogue, prologue, epilogue, allusion, foreshadowing, "
    "figureative language, imagery, characterization, symbolism, alitteration, anachronism, bias, fallacy, "
    "aphorism, diction, double entendre, epigram, euphemism, hyperbole, idiom, litotes, malapropism, metonymy, "
    "oxymoron, parable, paradox, parallelism, parody, personinfication, prose, pun, rhetoric, satire, setting, "
    "simile, situational irony, soliloquy, synecdoche, theme, tone, verbal irony, and allegory. Make sure each "
    "device found starts with the device and then why. Make sure to separate devices when there are two "
    "detected of the same literature device: \\n\\n";

// Unlike book_run_prompt, asks for a colon after each device and to separate repeats of the same
// why.
const std::string_view database_run_prompt =
    "Given the following paragraph of literature label literature devices: Order, parallel plot, epigraph, "
    "metaphor, irony, similies, narration, plot, foils, dialogue, prologue, epilogue, allusion, foreshadowing, "
    "figureative language, imagery, characterization, symbolism, alitteration, anachronism, bias, fallacy, "
    "aphorism, diction, double entendre, epigram, euphemism, hyperbole, idiom, litotes, malapropism, metonymy, "
    "oxymoron, parable, paradox, parallelism, parody, personinfication, prose, pun, rhetoric, satire, setting, "
    "simile, situational irony, soliloquy, synecdoche, theme, tone, verbal irony, and allegory. Make sure each "
    "device found starts with the devices then a colon and then why. Make sure to separate devices when there "
    "are two detected of the same why: \\n\\n";

// Columns 0 to 3 are read as chapter, page number, paragraph number and paragraph text.
SourceRow read_source_row(MYSQL_ROW row, const unsigned long* lengths, unsigned int column_count) {
  SourceRow source_row;
  source_row.chapter = column_text(row, lengths, column_count, 0);
  source_row.page_number = column_text(row, lengths, column_count, 1);
  source_row.paragraph_number = column_text(row, lengths, column_count, 2);
  source_row.paragraph_text = column_text(row, lengths, column_count, 3);
  return source_row;
}

std::string escape_json_string_content(std::string text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // Bytes from 0x20 other than quote and backslash pass unchanged, including every byte from
    // 0x80, so UTF-8 survives.
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    // Bytes that need no escape are copied in runs.
    escaped.append(text, run_start, i - run_start);
    // For a"b the quote at index 1 flushes "a", moves run_start to 2 and adds backslash-quote; the
    // last append adds "b".
    run_start = i + 1;
    switch (byte) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      case '\b': escaped += "\\b"; break;
      case '\f': escaped += "\\f"; break;
      default:
        escaped += "\\u00";
        escaped += hex_digits[byte >> 4];
        escaped += hex_digits[byte & 0x0F];
    }
  }
  escaped.append(text, run_start, text.size() - run_start);
  return escaped;
}

std::string build_prompt_text(std::string run_prompt, std::string paragraph_text) {
  // Only the paragraph is escaped; run_prompt goes in as written and must already be JSON string
  // content.
  std::string escaped_paragraph = escape_json_string_content(std::move(paragraph_text));
  std::string prompt_text;
  // The reserve is exact, so the three appends allocate once.
  prompt_text.reserve(run_prompt.size() + escaped_paragraph.size() + escaped_newline.size());
  prompt_text += run_prompt;
  prompt_text += escaped_paragraph;
  prompt_text += escaped_newline;
  return prompt_text;
}

std::string build_generate_request_body(std::string model_name, std::string prompt_text) {
  static constexpr std::string_view model_piece = "{\"model\": \"";
  static constexpr std::string_view prompt_piece = "\", \"prompt\": \"";
  static constexpr std::string_view stream_piece = "\", \"stream\": false}";
  // prompt_text is not escaped again, which would double the backslashes build_prompt_text already
  // wrote.
  std::string escaped_model = escape_json_string_content(std::move(model_name));
  std::string body;
  body.reserve(model_piece.size() + escaped_model.size() + prompt_piece.size() + prompt_text.size() +
               stream_piece.size());
  body += model_piece;
  body += escaped_model;
  body += prompt_piece;
  body += prompt_text;
  body += stream_piece;
  return body;
}
