// A scripted HTTP server on the loopback interface, for exchange tests: it
// records every request and answers each with the next scripted reply.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One request as it reached the server.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values without surrounding blanks
  std::string body;
};

// How the server answers one request.
struct ScriptedReply {
  int status = 200;
  std::vector<std::string> body_pieces;        // sent one after another with a pause between
  std::optional<std::size_t> content_length;   // the declared length; the pieces' total when not set
  bool close_without_reply = false;            // read the request, then hang up
};

// A reply of `status` whose body is `pieces`, declared at their total length.
ScriptedReply reply_in_pieces(int status, std::vector<std::string> pieces);

// Reads the request and hangs up without a byte of reply.
ScriptedReply hang_up_reply();

// Declares `declared_length` body bytes, sends `pieces`, and hangs up.
ScriptedReply cut_short_reply(std::vector<std::string> pieces, std::size_t declared_length);

// The server; it listens from construction and stops at destruction.
struct HttpTestServer {
  explicit HttpTestServer(std::vector<ScriptedReply> replies);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int listen_fd = -1;
  int port = 0;
  std::vector<ScriptedReply> replies;
  std::mutex mutex;
  std::vector<RecordedRequest> requests;  // guarded by mutex
  std::thread thread;
};

// "http://127.0.0.1:PORT" + path.
std::string http_test_server_url(const HttpTestServer& server, const std::string& path);

// A copy of the requests recorded so far.
std::vector<RecordedRequest> recorded_requests(HttpTestServer& server);

// The values of every header called `name` (compared without regard to case).
std::vector<std::string> header_values(const RecordedRequest& request, const std::string& name);

// A loopback port on which nothing listens at the moment of the call.
int unused_loopback_port();
