/*
 * Runs a scripted HTTP server on one background thread bound to 127.0.0.1. The constructor opens a
 * listener on a port the kernel picks and starts serve, which takes one connection per scripted
 * reply, in order. For each connection it reads one request, records it under the mutex, then
 * sends the reply or hangs up. Tests read the records through recorded_requests while the thread
 * runs. The destructor shuts the listener down to wake a waiting poll, joins the thread, and only
 * then closes the descriptor.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <string_view>

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back into *port.
// On any failure this returns -1 and leaves *port as it was.
int open_loopback_listener(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

// Compares byte by byte with tolower. The cast to unsigned char keeps bytes of 0x80 and above from
// reaching tolower as negative values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Only spaces and tabs count as blanks here.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL makes a peer that has already
// closed return an error instead of raising SIGPIPE in the test process, and any error simply ends
// the loop.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Reads the head and the Content-Length body of one request; false when the client hung up first.
bool read_request(int fd, RecordedRequest* request) {
  std::string received;
  char buffer[4096];
  std::size_t head_end;
  // Reads until the blank line that ends the head. Body bytes that arrive in the same reads stay
  // in received.
  while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  std::string_view head(received.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  // The method and the path are split at the first two blanks of the request line.
  std::size_t first_blank = request_line.find(' ');
  std::size_t second_blank = request_line.find(' ', first_blank + 1);
  request->method = std::string(request_line.substr(0, first_blank));
  request->path = std::string(request_line.substr(first_blank + 1, second_blank - first_blank - 1));
  std::size_t content_length = 0;
  bool expects_continue = false;
  // Each pass takes the line after line_end and moves line_end to the next CRLF. The loop ends
  // after the last header line, and lines without a colon are skipped.
  while (line_end != std::string_view::npos) {
    std::size_t next = head.find("\r\n", line_end + 2);
    std::string_view line = head.substr(line_end + 2, next == std::string_view::npos ? std::string_view::npos
                                                                                      : next - line_end - 2);
    line_end = next;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_blanks(line.substr(colon + 1));
    request->headers.emplace_back(std::string(name), std::string(value));
    if (equal_ignoring_case(name, "Content-Length")) {
      // from_chars leaves content_length unchanged when the value does not parse. With repeated
      // headers, the last one that parses wins.
      std::from_chars(value.data(), value.data() + value.size(), content_length);
    }
    if (equal_ignoring_case(name, "Expect") && equal_ignoring_case(value, "100-continue")) expects_continue = true;
  }
  // Sent before the body is read, since a client waiting for this answer holds its body back until
  // it arrives.
  if (expects_continue) send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  // The body starts with whatever followed the head in the bytes already received.
  std::string body = received.substr(head_end + 4);
  // A hang-up or the receive timeout ends this loop early, and the short body is still recorded.
  // Bytes beyond content_length are kept.
  while (body.size() < content_length) {
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  request->body = std::move(body);
  return true;
}

// The declared length is content_length when set, else the pieces' total. cut_short_reply declares
// more than it sends, so the client sees the connection close before the body is complete.
void send_reply(int fd, const ScriptedReply& reply) {
  std::size_t total = 0;
  for (const std::string& piece : reply.body_pieces) total += piece.size();
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n" +
                     "Content-Type: application/json; charset=utf-8\r\n" +
                     "Content-Length: " + std::to_string(reply.content_length.value_or(total)) + "\r\n" +
                     "Connection: close\r\n\r\n";
  send_all(fd, head);
  for (const std::string& piece : reply.body_pieces) {
    // The pause makes each piece its own arrival at the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    send_all(fd, piece);
  }
}

// Answers one connection per scripted reply, then stops; gives up when nobody calls for a while.
void serve(HttpTestServer* server) {
  // After the last reply the thread returns, so any further connection is never accepted.
  for (const ScriptedReply& reply : server->replies) {
    pollfd waiting{server->listen_fd, POLLIN, 0};
    // Waits up to 20 seconds for each caller. A timeout, an error, or the destructor's shutdown of
    // the listener ends serving.
    if (poll(&waiting, 1, 20000) <= 0) return;
    int fd = accept(server->listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    int on = 1;
    // TCP_NODELAY sends each small piece at once instead of holding it back to join the next.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A client that stalls mid-request ends the wait instead of holding the test to its time limit.
    timeval read_limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_limit, sizeof read_limit);
    RecordedRequest request;
    // A request whose head never finished is still recorded, with whatever fields were parsed, but
    // gets no reply.
    bool complete = read_request(fd, &request);
    {
      std::lock_guard<std::mutex> lock(server->mutex);
      server->requests.push_back(request);
    }
    if (complete && !reply.close_without_reply) send_reply(fd, reply);
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
}

}  // namespace

// When no listener could be opened, no thread starts and port stays 0.
HttpTestServer::HttpTestServer(std::vector<ScriptedReply> scripted_replies) : replies(std::move(scripted_replies)) {
  listen_fd = open_loopback_listener(&port);
  if (listen_fd >= 0) thread = std::thread(serve, this);
}

HttpTestServer::~HttpTestServer() {
  // Shutting the listener down wakes a serve loop that still waits for a caller.
  if (listen_fd >= 0) shutdown(listen_fd, SHUT_RDWR);
  // Joining before close keeps serve from polling or accepting on a closed descriptor.
  if (thread.joinable()) thread.join();
  if (listen_fd >= 0) close(listen_fd);
}

ScriptedReply reply_in_pieces(int status, std::vector<std::string> pieces) {
  ScriptedReply reply;
  reply.status = status;
  reply.body_pieces = std::move(pieces);
  return reply;
}

ScriptedReply hang_up_reply() {
  ScriptedReply reply;
  reply.close_without_reply = true;
  return reply;
}

ScriptedReply cut_short_reply(std::vector<std::string> pieces, std::size_t declared_length) {
  ScriptedReply reply;
  reply.body_pieces = std::move(pieces);
  reply.content_length = declared_length;
  return reply;
}

// The path is appended as given, so it should begin with '/'.
std::string http_test_server_url(const HttpTestServer& server, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(server.port) + path;
}

// Returns a copy taken under the lock, so the caller never reads the vector while serve appends to
// it.
std::vector<RecordedRequest> recorded_requests(HttpTestServer& server) {
  std::lock_guard<std::mutex> lock(server.mutex);
  return server.requests;
}

std::vector<std::string> header_values(const RecordedRequest& request, const std::string& name) {
  std::vector<std::string> values;
  for (const auto& [header_name, value] : request.headers) {
    if (equal_ignoring_case(header_name, name)) values.push_back(value);
  }
  return values;
}

// Returns 0 when no listener could be opened. The port is released on close, so it is only free at
// the moment of the call.
int unused_loopback_port() {
  int port = 0;
  int fd = open_loopback_listener(&port);
  if (fd >= 0) close(fd);
  return port;
}
