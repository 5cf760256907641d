/*
 * Starts programs with fork and execv and talks to loopback TCP ports for tests. run_program feeds
 * input and collects both output streams through pipes in one poll loop, under a single deadline
 * that also bounds the wait for exit. Background programs instead send standard output and error
 * to one temporary file, which is read back and removed when they are stopped. wait_for_port and
 * free_loopback_port both probe a port by trying connect_to_loopback.
 */
#include "child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The pointers borrow from the strings in `argv`, which must outlive their use; the trailing null
// ends the list as execv requires.
std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A child ended by a signal gives -1, as ProgramRun documents.
int exit_status_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int wait_for_exit_status(pid_t pid) {
  int status = 0;
  // The wait is retried when a signal interrupts it; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_status_of(status);
}

// Milliseconds left until `deadline`, at least 0.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Only whether a connection was accepted matters, so the socket is closed at once.
bool connects_to(int port) {
  int fd = connect_to_loopback(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

}  // namespace

int connect_to_loopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // A test that waits for a reply gives up instead of hanging.
  timeval read_limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::string& input, double deadline_seconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(deadline_seconds));
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  std::vector<char*> args = argv_pointers(argv);
  pid_t pid = fork();
  // In the child the pipe ends become the standard streams and all six originals are closed, so
  // the parent sees end of file once the child's copies close; exit code 127 reports a failed
  // execv.
  if (pid == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // With SIGPIPE ignored, writing to a child that closed its input returns an error instead of
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  // The input pipe is non-blocking, so a write takes what fits and leaves the rest for later
  // rounds without stalling the loop.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

  ProgramRun run;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  while ((out_open || err_open) && !run.timed_out) {
    // poll ignores a negative fd, which takes closed streams and finished input out of the set.
    pollfd fds[3] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0},
                     {in_fd, POLLOUT, 0}};
    // On zero or an error, timed_out is set only once the deadline has passed; an early wake-up
    // simply polls again.
    if (poll(fds, 3, milliseconds_until(deadline)) <= 0) {
      run.timed_out = milliseconds_until(deadline) == 0;
      continue;
    }
    if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write or the last byte closes the input, so the child sees end of file.
      if (n < 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // Zero bytes (end of file) or an error closes that stream, and the loop ends once both are
      // closed.
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? out_open : err_open) = false;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_open) close(out_pipe[0]);
  if (err_open) close(err_pipe[0]);
  // A program may close its output and still go on; the deadline counts for its exit too.
  while (!run.timed_out) {
    int status = 0;
    // The exit is polled every 5 ms, so the same deadline applies; a waitpid error other than
    // EINTR returns with exit_status still -1.
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      run.exit_status = exit_status_of(status);
      return run;
    }
    if (ended < 0 && errno != EINTR) return run;
    run.timed_out = milliseconds_until(deadline) == 0;
    if (!run.timed_out) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Past the deadline the child is killed and reaped, and exit_status stays -1.
  kill(pid, SIGKILL);
  wait_for_exit_status(pid);
  return run;
}

BackgroundProgram start_background_program(const std::vector<std::string>& argv) {
  // mkstemp fills in the X's with a unique suffix and opens the file; the path is kept so the
  // output can be read and the file removed.
  char path_template[] = "/tmp/vesk-test-child.XXXXXX";
  int fd = mkstemp(path_template);
  BackgroundProgram program;
  program.err_path = path_template;
  std::vector<char*> args = argv_pointers(argv);
  program.pid = fork();
  if (program.pid == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fd);
  return program;
}

std::string background_program_output(const BackgroundProgram& program) {
  std::ifstream file(program.err_path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string stop_background_program(BackgroundProgram& program) {
  if (program.pid > 0) {
    // The output file is read only after the wait, so it holds everything the program wrote; pid
    // -1 stops StopAtScopeEnd from signalling the program again.
    kill(program.pid, SIGTERM);
    wait_for_exit_status(program.pid);
    program.pid = -1;
  }
  std::string output = background_program_output(program);
  unlink(program.err_path.c_str());
  return output;
}

bool wait_for_port(int port, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Retries every 20 ms until a connection is accepted or the time runs out.
  while (std::chrono::steady_clock::now() < deadline) {
    if (connects_to(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int free_loopback_port(int base) {
  // The start is offset by the pid modulo 2000, so parallel test processes tend to differ: base
  // 20000 with pid 4321 starts at 20321. A result of 0 means no free port was found below 65000.
  for (int port = base + getpid() % 2000; port < 65000; ++port) {
    if (!connects_to(port)) return port;
  }
  return 0;
}
