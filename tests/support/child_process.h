// Running the project's own programs as child processes from tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What a finished program wrote and how it ended.
struct ProgramRun {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when it did not exit normally
  bool timed_out = false;  // killed at the deadline
};

// Runs `argv` with `input` on its standard input (closed afterwards) and waits for it to end;
// kills it (SIGKILL) when it has not ended `deadline_seconds` after the start.
ProgramRun run_program(const std::vector<std::string>& argv, const std::string& input,
                       double deadline_seconds = 90);

// A program left running in the background, its standard error collected in a file.
struct BackgroundProgram {
  pid_t pid = -1;
  std::string err_path;
};

// Starts `argv` with standard output and error going to a fresh temporary file.
BackgroundProgram start_background_program(const std::vector<std::string>& argv);

// What a background program has written so far.
std::string background_program_output(const BackgroundProgram& program);

// Stops a background program by its pid (SIGTERM, then waits) and returns what it wrote.
std::string stop_background_program(BackgroundProgram& program);

// Stops a background program that is still running when the scope ends, so a test that
// ends early leaves no server behind.
struct StopAtScopeEnd {
  BackgroundProgram& program;
  ~StopAtScopeEnd() {
    if (program.pid > 0) stop_background_program(program);
  }
};

// A TCP connection to 127.0.0.1:`port` whose reads give up after 10 s; -1 when it cannot connect.
int connect_to_loopback(int port);

// Waits until something accepts TCP connections on 127.0.0.1:`port`; false after `seconds`.
bool wait_for_port(int port, double seconds);

// A loopback port that nothing listened on a moment ago, chosen near `base`.
int free_loopback_port(int base);
