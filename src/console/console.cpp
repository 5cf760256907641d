/*
 * Carries out all console input and output through the swappable stream pointers in `console`, so
 * tests can replace standard input, output and error. Each write flushes at once, so prompts
 * without a line break still appear before input is read. read_hidden_answer_line turns off
 * terminal echo only when input is the real terminal. While echo is off, it installs handlers for
 * SIGINT, SIGTERM and SIGHUP that put the saved mode back before the signal takes its default
 * course. After the read it reinstates the previous handlers. print_current_settings and
 * password_mask show the shared settings without revealing passwords.
 */
#include "console/console.h"

#include "console/settings.h"

#include <csignal>
#include <iostream>
#include <termios.h>
#include <unistd.h>

// Every function here dereferences these pointers, so a test that swaps them must keep all three
// non-null for as long as it uses the console.
ConsoleStreams console{&std::cin, &std::cout, &std::cerr};

void clear_screen() {
  // The terminal's own clear sequence: cursor home, then erase the display.
  *console.out << "\x1b[H\x1b[2J" << std::flush;
}

void write_line(std::string_view text) {
  *console.out << text << '\n' << std::flush;
}

void write_labelled_line(std::string_view label, std::string_view value) {
  *console.out << label << ": " << value << '\n' << std::flush;
}

void write_selection_prompt() {
  *console.out << selection_prompt << std::flush;
}

// Returns nullopt at end of input or on a stream failure; an empty line gives an empty string,
// which callers treat differently.
std::optional<std::string> read_answer_line() {
  *console.out << std::flush;
  std::string line;
  if (!std::getline(*console.in, line)) return std::nullopt;
  return line;
}

namespace {

// Filled by tcgetattr in read_hidden_answer_line and written back by restore_echo; the flag is a
// volatile sig_atomic_t because the signal handler reads and clears it.
termios saved_terminal_mode;
volatile std::sig_atomic_t echo_is_off = 0;

// Acts only while the flag is set, so a second call, from the handler or from the normal path,
// does nothing.
void restore_echo() {
  if (echo_is_off) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal_mode);
    echo_is_off = 0;
  }
}

// An interrupt while echo is off must not leave the operator's terminal silent.
void restore_echo_and_reraise(int signal_number) {
  restore_echo();
  // Resetting to the default action before raising lets the signal end or stop the process as it
  // would have without the handler.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// A test stream in console.in counts as non-terminal even when standard input is a terminal, so
// tests never touch the terminal mode.
bool input_is_terminal() {
  return console.in == &std::cin && isatty(STDIN_FILENO) == 1;
}

}  // namespace

std::optional<std::string> read_hidden_answer_line() {
  // Without a terminal, or when its mode cannot be read, the line is read normally and echo stays
  // as it is.
  if (!input_is_terminal() || tcgetattr(STDIN_FILENO, &saved_terminal_mode) != 0) return read_answer_line();
  termios silent = saved_terminal_mode;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // Turning ECHO off hides the typed characters, and ECHONL still echoes the newline.
  silent.c_lflag |= ECHONL;  // the operator still sees the Enter
  // The previous handlers are kept so they can be reinstated after the read.
  auto previous_int = std::signal(SIGINT, restore_echo_and_reraise);
  auto previous_term = std::signal(SIGTERM, restore_echo_and_reraise);
  auto previous_hup = std::signal(SIGHUP, restore_echo_and_reraise);
  // The flag is raised before the mode changes, so a signal that comes at any point after the
  // change finds it set and restores the terminal.
  echo_is_off = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);  // TCSAFLUSH would throw away what was typed ahead
  std::optional<std::string> line = read_answer_line();
  // Echo comes back before the old handlers return, so no signal can arrive between the two and
  // leave echo off.
  restore_echo();
  std::signal(SIGINT, previous_int);
  std::signal(SIGTERM, previous_term);
  std::signal(SIGHUP, previous_hup);
  return line;
}

// Any non-empty password, whatever its length, shows as the same fixed mask; an empty one shows as
// nothing.
std::string password_mask(const std::string& password) {
  return password.empty() ? std::string() : std::string(password_set_mask);
}

// For width 40 and entry "1. Books Vesking" (16 chars), "| " plus the entry gives 18, 21 blanks
// bring it to 39 and '|' makes 40. An entry too long for the width gets no padding, and the line
// comes out longer than `width`.
std::string framed_line(std::string_view entry, std::size_t width) {
  std::string line = "| ";
  line += entry;
  if (line.size() + 1 < width) line.append(width - 1 - line.size(), ' ');
  line += '|';
  return line;
}

// A heading followed by seven settings, each password shown only through password_mask.
void print_current_settings() {
  write_line("Current Settings");
  write_line("MySQL Hostname: " + settings.mysql_hostname);
  write_line("MySQL Username: " + settings.mysql_username);
  write_line("MySQL Password: " + password_mask(settings.mysql_password));
  write_line("LLM Server Hostname: " + settings.llm_server_url);
  write_line("LLM Server Username: " + settings.llm_server_username);
  write_line("LLM Server Password: " + password_mask(settings.llm_server_password));
  write_line("LLM Model: " + settings.llm_model);
}

// Goes to console.err, which tests can capture apart from the menu output.
void report_error(std::string_view line) {
  *console.err << line << '\n' << std::flush;
}
