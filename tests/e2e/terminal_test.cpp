// The password prompts at a real terminal: a pseudo-terminal in place of the operator's.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// One run of the program: the child's pid, the master end of its pseudo-terminal that the test
// reads from and types into, and everything read so far, kept as it appeared minus carriage
// returns.
struct TerminalSession {
  pid_t pid = -1;
  int master = -1;
  std::string screen;
};

// forkpty gives the child the slave end as its standard streams and controlling terminal, so the
// program sees a real terminal; a failed forkpty leaves pid at -1, which each test rejects.
TerminalSession start_vesk_at_terminal() {
  TerminalSession session;
  session.pid = forkpty(&session.master, nullptr, nullptr, nullptr);
  if (session.pid == 0) {
    execl(VESK_BINARY, VESK_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return session;
}

// Reads what the terminal shows until `text` appears after `from`; false after five seconds.
bool read_until(TerminalSession& session, const std::string& text, std::size_t from = 0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char buffer[4096];
  while (session.screen.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd fd{session.master, POLLIN, 0};
    // Polling at most 100 ms at a time keeps the deadline checked while the program is silent.
    if (poll(&fd, 1, 100) <= 0) continue;
    ssize_t n = read(session.master, buffer, sizeof buffer);
    // Zero or an error means the terminal closed or failed, so the text can no longer arrive.
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\r') session.screen += buffer[i];  // the terminal writes each line end as CR LF
    }
  }
  return true;
}

void type(TerminalSession& session, const std::string& keys) {
  ASSERT_EQ(write(session.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int wait_for_end(TerminalSession& session) {
  int status = 0;
  waitpid(session.pid, &status, 0);
  session.pid = -1;
  return status;
}

TEST(TerminalTest, APasswordTypedAtTheTerminalIsNeverShown) {
  TerminalSession session = start_vesk_at_terminal();
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(read_until(session, "Your Selection: "));
  type(session, "0\n");
  ASSERT_TRUE(read_until(session, "MySQL Password: \n\nYour Selection: "));
  type(session, "3\n");
  ASSERT_TRUE(read_until(session, "MySQL Password\n"));
  // Searching from the prompt title's position keeps the earlier "Your Selection: " on screen from
  // counting as this one.
  ASSERT_TRUE(read_until(session, "Your Selection: ", session.screen.find("MySQL Password\n")));
  usleep(200000);  // let the prompt switch echo off, as a person's typing would
  std::size_t prompt_end = session.screen.size();
  type(session, "topsecret\n");
  // The value must be shown as stars; "********" also matches any longer run, so this does not pin
  // the mask to the nine typed letters.
  ASSERT_TRUE(read_until(session, "MySQL Password: ********", prompt_end));
  type(session, "0\n");
  std::size_t menu_at = session.screen.size();
  ASSERT_TRUE(read_until(session, "Your Selection: ", menu_at));
  type(session, "\x04");  // end of input at the main menu
  int status = wait_for_end(session);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(session.screen.find("topsecret"), std::string::npos);
  // The shorter text also catches an echo of the first six letters that stopped before the rest.
  EXPECT_EQ(session.screen.find("topsec"), std::string::npos);
  close(session.master);
}

TEST(TerminalTest, AnInterruptAtAPasswordPromptLeavesEchoOn) {
  TerminalSession session = start_vesk_at_terminal();
  ASSERT_GT(session.pid, 0);
  ASSERT_TRUE(read_until(session, "Your Selection: "));
  type(session, "01\n");
  ASSERT_TRUE(read_until(session, "LLM Model: llama3.3:latest\n\nYour Selection: "));
  type(session, "3\n");
  ASSERT_TRUE(read_until(session, "LLM Server Password\n"));
  ASSERT_TRUE(read_until(session, "Your Selection: ", session.screen.find("LLM Server Password\n")));
  usleep(200000);  // let the prompt switch echo off before the interrupt
  type(session, "abc\x03");
  int status = wait_for_end(session);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  termios mode{};
  // The master reports the same terminal modes as the program's end, so ECHO here shows whether
  // the program restored echo before the signal ended it.
  ASSERT_EQ(tcgetattr(session.master, &mode), 0);
  EXPECT_TRUE(mode.c_lflag & ECHO);
  EXPECT_EQ(session.screen.find("abc"), std::string::npos);
  close(session.master);
}

}  // namespace
