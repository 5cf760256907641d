// The console dialogue every menu shares: the streams it talks through, clearing
// the screen, asking for and reading an answer, the framed menu lines, the
// Current Settings block, and the one place that writes error lines.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The streams of the dialogue. Tests put their own streams here.
struct ConsoleStreams {
  std::istream* in;
  std::ostream* out;
  std::ostream* err;
};

// The console of the process: standard input, output and error unless a test swapped them.
extern ConsoleStreams console;

// Prompt written, without a line break, before every answer is read.
inline constexpr std::string_view selection_prompt = "Your Selection: ";

// Shown for a password in the settings displays; reveals neither its characters nor its length.
inline constexpr std::string_view password_set_mask = "********";

// Empties the terminal window so that the next line stands at its top.
void clear_screen();

// Writes one line and flushes.
void write_line(std::string_view text);

// Writes `label`, ": " and `value` as one line and flushes, without joining them into a copy first.
void write_labelled_line(std::string_view label, std::string_view value);

// Writes the selection prompt and flushes.
void write_selection_prompt();

// Reads one line without its line break; nothing when input has ended.
std::optional<std::string> read_answer_line();

// Reads one line like read_answer_line, without echoing it when the input is a terminal.
std::optional<std::string> read_hidden_answer_line();

// The mask that stands for a password: password_set_mask when set, empty when not.
std::string password_mask(const std::string& password);

// "| " + entry + blanks + "|", `width` characters in all.
std::string framed_line(std::string_view entry, std::size_t width);

// Writes the eight lines of the Current Settings block.
void print_current_settings();

// Writes one line to the error stream and flushes it.
void report_error(std::string_view line);
