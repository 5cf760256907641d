/*
 * Exercises post_generate_request against an in-process HTTP test server that plays scripted
 * replies and records each request. The fixture copies the global settings and restores them in
 * its destructor, so each test can point llm_server_url at its own server. The cases cover what is
 * sent (method, path, body, headers), that reply bodies come back whole whatever their status, and
 * that transport failures write one curl error line yet return the bytes received.
 * append_reply_chunk, which gathers reply bytes, is also tested alone.
 */
#include "model/exchange.h"

#include "console/settings.h"
#include "console_capture.h"
#include "http_test_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string body = "{\"model\": \"llama3.3:latest\", \"prompt\": \"Hi\\n\", \"stream\": false}";

// The exact stderr line expected for a failed transfer, built from curl's own text for the code.
std::string error_line(CURLcode code) {
  return "curl_easy_perform() failed: "s + curl_easy_strerror(code) + "\n";
}

// Every byte value from 0x01 to 0xFF, round after round, each round shifted by one; no zero
// byte, since bodies are JSON text.
std::string varied_bytes(std::size_t size) {
  std::string bytes(size, '\x01');
  // Worked: i = 0 gives 1 and i = 254 gives 255; at i = 255 the shift i / 255 becomes 1, so the
  // second round starts at 2.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i + i / 255) % 255);
  return bytes;
}

// Where two byte strings first differ, or npos when they are equal.
std::size_t first_difference(const std::string& a, const std::string& b) {
  if (a == b) return std::string::npos;
  // When one string is a prefix of the other, the result is the shorter length, since mismatch
  // stops at the common end.
  std::size_t common = std::min(a.size(), b.size());
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + common, b.begin()).first - a.begin());
}

struct ExchangeTest : testing::Test {
  Settings saved = settings;
  ~ExchangeTest() override { settings = saved; }
};

TEST_F(ExchangeTest, PostsTheBodyWithOneContentTypeAndNoCredentials) {
  // The reply comes in three pieces so joining is exercised; credentials are set only to show none
  // are sent.
  HttpTestServer server({reply_in_pieces(200, {"{\"response\":", "\"abc\",\"done\":", "true}"})});
  settings.llm_server_url = http_test_server_url(server, "/api/generate");
  settings.llm_server_username = "Corvan";
  settings.llm_server_password = "secret";
  ConsoleCapture capture;

  std::string reply = post_generate_request(body);

  EXPECT_EQ(reply, "{\"response\":\"abc\",\"done\":true}");
  EXPECT_EQ(capture.err.str(), "");
  EXPECT_EQ(capture.out.str(), "");
  std::vector<RecordedRequest> requests = recorded_requests(server);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/generate");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(header_values(requests[0], "Content-Type"), std::vector<std::string>{"application/json"});
  // No Authorization header is added, and the password text appears in no header value, checked
  // over every recorded header.
  EXPECT_TRUE(header_values(requests[0], "Authorization").empty());
  for (const auto& [name, value] : requests[0].headers) {
    EXPECT_EQ(value.find("secret"), std::string::npos) << name;
  }
}

TEST_F(ExchangeTest, LargeBodiesReachTheServerByteForByte) {
  struct Case {
    std::string name;
    std::size_t size;
  };
  // Sizes just past 1 KiB and 1 MiB; the body must keep its length and every byte.
  const std::vector<Case> cases = {
      {"over 1 KiB", 1500},
      {"over 1 MiB", (1u << 20) + 4099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sent = varied_bytes(c.size);
    HttpTestServer server({reply_in_pieces(200, {"{\"done\":true}"})});
    settings.llm_server_url = http_test_server_url(server, "/api/generate");
    ConsoleCapture capture;
    EXPECT_EQ(post_generate_request(sent), "{\"done\":true}");
    EXPECT_EQ(capture.err.str(), "");
    std::vector<RecordedRequest> requests = recorded_requests(server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(header_values(requests[0], "Content-Length"), std::vector<std::string>{std::to_string(c.size)});
    EXPECT_EQ(requests[0].body.size(), c.size);
    // first_difference reports a position rather than printing a megabyte on failure.
    EXPECT_EQ(first_difference(requests[0].body, sent), std::string::npos);
  }
}

TEST_F(ExchangeTest, RepliesArriveWholeWhateverTheirStatusAndBytes) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    std::string expected;
  };
  const std::string long_piece(100000, 'x');
  // 404 and 500 are not errors here: their bodies are the reply and nothing goes to stderr. Zero
  // bytes survive, and two 100000-byte pieces test a reply spread over many reads.
  const std::vector<Case> cases = {
      {"pieces joined in arrival order", reply_in_pieces(200, {"one ", "two ", "three"}), "one two three"},
      {"zero bytes kept", reply_in_pieces(200, {"a\0b"s, "\0"s, "c\0"s}), "a\0b\0c\0"s},
      {"404 body is the reply", reply_in_pieces(404, {"{\"error\":\"model 'x' not found\"}"}), "{\"error\":\"model 'x' not found\"}"},
      {"500 body is the reply", reply_in_pieces(500, {"{\"error\":\"boom\"}"}), "{\"error\":\"boom\"}"},
      {"empty body", reply_in_pieces(200, {}), ""},
      {"large body", reply_in_pieces(200, {long_piece, long_piece}), long_piece + long_piece},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server({c.reply});
    settings.llm_server_url = http_test_server_url(server, "/api/generate");
    ConsoleCapture capture;
    EXPECT_EQ(post_generate_request(body), c.expected);
    EXPECT_EQ(capture.err.str(), "");
  }
}

TEST_F(ExchangeTest, TransportFailuresGiveOneErrorLineAndTheBytesReceived) {
  struct Case {
    std::string name;
    std::vector<ScriptedReply> replies;  // none: nothing listens
    std::string expected_reply;
    CURLcode expected_code;
  };
  const std::vector<Case> cases = {
      {"nothing listening", {}, "", CURLE_COULDNT_CONNECT},
      {"hang-up without a reply", {hang_up_reply()}, "", CURLE_GOT_NOTHING},
      {"hang-up inside the body", {cut_short_reply({"{\"response\":\"ab"}, 100)}, "{\"response\":\"ab",
       CURLE_PARTIAL_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string url;
    std::optional<HttpTestServer> server;
    // With no replies scripted, the URL names a loopback port where nothing listens; a hang-up
    // inside the body still returns the partial bytes along with the error line.
    if (c.replies.empty()) {
      url = "http://127.0.0.1:" + std::to_string(unused_loopback_port()) + "/api/generate";
    } else {
      server.emplace(c.replies);
      url = http_test_server_url(*server, "/api/generate");
    }
    settings.llm_server_url = url;
    ConsoleCapture capture;
    EXPECT_EQ(post_generate_request(body), c.expected_reply);
    EXPECT_EQ(capture.err.str(), error_line(c.expected_code));
    EXPECT_EQ(capture.out.str(), "");
  }
}

TEST_F(ExchangeTest, OnlyHttpUrlsAreFetched) {
  // Each non-HTTP scheme gives an empty reply and the unsupported-protocol error line.
  for (std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    settings.llm_server_url = url;
    ConsoleCapture capture;
    EXPECT_EQ(post_generate_request(body), "");
    EXPECT_EQ(capture.err.str(), error_line(CURLE_UNSUPPORTED_PROTOCOL));
  }
}

// The first server hangs up on its first request and answers its second, so a failed call leaves
// nothing behind and the next call gets "second"; the trailing blank marks which body that request
// carried. Changing the URL between calls sends the third request to the other server and path, so
// the URL is read on each call.
TEST_F(ExchangeTest, EachRequestIsItsOwnTransferToTheUrlOfTheMoment) {
  HttpTestServer first({hang_up_reply(), reply_in_pieces(200, {"second"})});
  HttpTestServer other({reply_in_pieces(200, {"third"})});
  ConsoleCapture capture;

  settings.llm_server_url = http_test_server_url(first, "/api/generate");
  EXPECT_EQ(post_generate_request(body), "");
  EXPECT_EQ(capture.err.str(), error_line(CURLE_GOT_NOTHING));
  EXPECT_EQ(post_generate_request(body + " "), "second");
  settings.llm_server_url = http_test_server_url(other, "/other/path");
  EXPECT_EQ(post_generate_request(body), "third");

  // Still exactly one error line: the later successful calls add nothing to stderr.
  EXPECT_EQ(capture.err.str(), error_line(CURLE_GOT_NOTHING));
  std::vector<RecordedRequest> first_requests = recorded_requests(first);
  ASSERT_EQ(first_requests.size(), 2u);
  EXPECT_EQ(first_requests[1].body, body + " ");
  std::vector<RecordedRequest> other_requests = recorded_requests(other);
  ASSERT_EQ(other_requests.size(), 1u);
  EXPECT_EQ(other_requests[0].path, "/other/path");
  EXPECT_EQ(other_requests[0].body, body);
}

// Shaped like a curl write callback: size × count bytes are appended, zeros included, and that
// number is returned; 2 × 3 gives 6, 1 × 0 gives 0.
TEST(AppendReplyChunk, AppendsSizeTimesCountBytesAndTakesThemAll) {
  std::string reply = "ab";
  char data[] = {'c', '\0', 'd', 'e', 'f', 'g'};
  EXPECT_EQ(append_reply_chunk(data, 2, 3, &reply), 6u);
  EXPECT_EQ(reply, "abc\0defg"s);
  EXPECT_EQ(append_reply_chunk(data, 1, 0, &reply), 0u);
  EXPECT_EQ(reply, "abc\0defg"s);
}

TEST(AppendReplyChunk, AChunkTooLargeToHoldIsRefusedAndLeavesTheReply) {
  std::string reply = "abc";
  char data[] = {'x'};
  // size * count passes max_size(); the length is checked before any byte is read.
  std::size_t count = reply.max_size() / 2 + 1;
  // Returning 0, less than size × count, is what curl treats as a write error, stopping the
  // transfer; the reply keeps its three bytes.
  EXPECT_EQ(append_reply_chunk(data, 2, count, &reply), 0u);
  EXPECT_EQ(reply, "abc");
}

}  // namespace
