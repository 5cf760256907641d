// The exchange against the project's stand-in model server, run as a child process.
#include "model/answer.h"
#include "model/exchange.h"

#include "child_process.h"
#include "console/settings.h"
#include "console_capture.h"
#include "vesking/prompts.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <string>
#include <vector>

namespace {

// One server process serves every test in this suite: the static members hold it and its port,
// SetUpTestSuite starts it once and TearDownTestSuite stops it. Each test only points
// llm_server_url at it and gets the earlier settings back through saved when the fixture is
// destroyed.
struct StandInModelTest : testing::Test {
  static inline BackgroundProgram stand_in;
  static inline int port = 0;
  Settings saved = settings;

  static void SetUpTestSuite() {
    port = free_loopback_port(31000);
    // The two --model flags name the models the server answers; any other name gets an error
    // object, as the unknown-model test shows.
    stand_in = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(port), "--model",
                                         "llama3.3:latest", "--model", "tiny:1b"});
    ASSERT_TRUE(wait_for_port(port, 10.0));
  }
  static void TearDownTestSuite() { stop_background_program(stand_in); }

  void SetUp() override { settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate"; }
  ~StandInModelTest() override { settings = saved; }
};

// Lets a test vary the model and paragraph while the prompt text and request body are built by
// build_prompt_text and build_generate_request_body.
std::string body_for(const std::string& model, std::string_view run_prompt, const std::string& paragraph) {
  return build_generate_request_body(model, build_prompt_text(std::string(run_prompt), paragraph));
}

TEST_F(StandInModelTest, AnswersAGenerateRequestWithAnAnswerCutOutWhole) {
  const std::string paragraph = "She said \"Come & see <it>\" as bold as brass. Was the sea like glass?";
  // The answer as it sits inside the JSON reply: newlines, quotes, & and < stay escaped, because
  // extract_response_text cuts the bytes out without unescaping. Both run prompts must yield this
  // same answer, so it follows the paragraph alone.
  const std::string expected_answer =
      "Order: the paragraph runs in 2 sentences of 14 words.\\n"
      "Dialogue: a character speaks the words \\\"Come \\u0026 see \\u003cit\\u003e\\\".\\n"
      "Simile: \\\"sea like glass\\\" compares one thing with another.\\n"
      "Simile: \\\"as bold as\\\" makes a comparison.\\n"
      "Alitteration: \\\"She said\\\" repeats the letter s.\\n"
      "Rhetoric: the question \\\"Was the sea like glass?\\\" is asked for effect.\\n"
      "Setting: the scene is placed by the word \\\"sea\\\".\\n"
      "Tone: the signs \\u0026 and \\u003c give it a terse, technical tone.\\n";
  ConsoleCapture capture;
  for (std::string_view run_prompt : {book_run_prompt, database_run_prompt}) {
    std::string reply = post_generate_request(body_for("llama3.3:latest", run_prompt, paragraph));
    SCOPED_TRACE(reply);
    EXPECT_EQ(reply.rfind("{\"model\":\"llama3.3:latest\",\"created_at\":\"", 0), 0u);
    EXPECT_EQ(extract_response_text(reply), expected_answer);
    // The first byte after the answer: where the start marker is found, plus its 12 bytes, plus
    // the answer's length.
    std::size_t answer_end = reply.find(std::string(response_start_marker)) + response_start_marker.size() +
                             expected_answer.size();
    // These 36 bytes run from the end of the answer through done_reason to the opening quote of
    // the next key.
    EXPECT_EQ(reply.substr(answer_end, 36), "\",\"done\":true,\"done_reason\":\"stop\",\"");
    EXPECT_EQ(reply.back(), '}');
    // No blank anywhere after the answer: the rest of the reply is written without spaces.
    EXPECT_EQ(reply.find(' ', answer_end), std::string::npos);
  }
  EXPECT_EQ(capture.err.str(), "");
}

TEST_F(StandInModelTest, AnswersFollowTheParagraphAndEveryNamedModel) {
  struct Case {
    std::string name, model, paragraph, answer;
  };
  // An empty paragraph gives an empty answer; tiny:1b answers too, with its headers in bold; a raw
  // line break and a byte that is not UTF-8 count as ordinary text, giving 4 words in 1 sentence.
  const std::vector<Case> cases = {
      {"empty paragraph", "llama3.3:latest", "", ""},
      {"bold metaphor and imagery", "tiny:1b", "Time is a red thief.",
       "Order: the paragraph runs in 1 sentence of 5 words.\\n"
       "**Metaphor**: \\\"Time is a red\\\" names one thing as another.\\n"
       "**Imagery**: the colour \\\"red\\\" paints the scene.\\n"},
      {"line break and bytes that are not UTF-8", "llama3.3:latest", "I wait\nat night\xE9",
       "Order: the paragraph runs in 1 sentence of 4 words.\\n"
       "Setting: the scene is placed by the word \\\"night\\\".\\n"
       "Narration: told in the first person.\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleCapture capture;
    std::string reply = post_generate_request(body_for(c.model, database_run_prompt, c.paragraph));
    // The answer must sit directly between "response":" and ,"done":true, not merely somewhere in
    // the reply.
    EXPECT_NE(reply.find("\"response\":\"" + c.answer + "\",\"done\":true,"), std::string::npos) << reply;
    EXPECT_EQ(extract_response_text(reply), c.answer);
    EXPECT_EQ(capture.err.str(), "");
  }
}

// A paragraph starting "@repeat N unit" is answered with the unit repeated and cut to N bytes.
// Worked: "Tone: x " is 8 bytes, so N = 11 gives one unit plus "Ton", and N = 7 stops before its
// trailing blank. N counts raw bytes, which the reply then escapes. A bad count, no unit, an empty
// unit, a count of 67108865 or text before the marker make no marker, and the usual word-counting
// answer comes back.
TEST_F(StandInModelTest, ARepeatMarkerIsAnsweredWithItsUnitCutToTheCount) {
  struct Case {
    std::string name, paragraph, answer;
  };
  const std::vector<Case> cases = {
      {"whole units", "@repeat 50 ab", "ababababababababababababababababababababababababab"},
      {"unit with blanks, cut inside", "@repeat 11 Tone: x ", "Tone: x Ton"},
      {"cut before the unit's trailing blank", "@repeat 7 Tone: x ", "Tone: x"},
      {"unit without trailing blank", "@repeat 9 Tone: x", "Tone: xTo"},
      {"answer is escaped in the reply", "@repeat 3 a\"<b", "a\\\"\\u003c"},
      {"zero bytes", "@repeat 0 ab", ""},
      {"count is not a number", "@repeat x y", "Order: the paragraph runs in 1 sentence of 3 words.\\n"},
      {"no blank after the count", "@repeat 5xab", "Order: the paragraph runs in 1 sentence of 2 words.\\n"},
      {"no unit", "@repeat 5", "Order: the paragraph runs in 1 sentence of 1 words.\\n"},
      {"empty unit", "@repeat 5 ", "Order: the paragraph runs in 1 sentence of 1 words.\\n"},
      {"second blank belongs to the unit", "@repeat 4  ab", " ab "},
      {"count above 64 MiB", "@repeat 67108865 ab", "Order: the paragraph runs in 1 sentence of 2 words.\\n"},
      {"marker not at the start", "x @repeat 5 ab", "Order: the paragraph runs in 1 sentence of 3 words.\\n"},
  };
  ConsoleCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first blank after the count separates it, so with two blanks the unit is " ab" and
    // N = 4 gives " ab ".
    std::string reply = post_generate_request(body_for("llama3.3:latest", database_run_prompt, c.paragraph));
    EXPECT_NE(reply.find("\"response\":\"" + c.answer + "\",\"done\":true,"), std::string::npos) << reply;
    EXPECT_EQ(extract_response_text(reply), c.answer);
  }

  // 1 MiB of a 17-byte unit: 61680 whole units, then the unit's first 16 bytes.
  std::string long_answer = extract_response_text(
      post_generate_request(body_for("llama3.3:latest", book_run_prompt, "@repeat 1048576 Characterization*")));
  EXPECT_EQ(long_answer.size(), 1048576u);
  EXPECT_EQ(long_answer.substr(0, 40), "Characterization*Characterization*Charac");
  // The last 20 bytes are "ion*" from the last whole unit and the cut unit's 16 bytes, which end
  // just before its star.
  EXPECT_EQ(long_answer.substr(long_answer.size() - 20), "ion*Characterization");
  EXPECT_EQ(capture.err.str(), "");
}

// True only when one send call takes every byte. MSG_NOSIGNAL makes a closed peer return an error
// instead of raising SIGPIPE, which would end the test process.
bool send_all(int fd, std::string_view bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Connects to 127.0.0.1:`port` and sends the start of a request head, then one more byte
// every 200 ms until told to stop or 30 s have passed; counts `step` when it closes.
struct SlowClient {
  // Guards stop; the thread holds it while waiting, so finish sets stop under it.
  std::mutex mutex;
  std::condition_variable told;
  bool stop = false;
  // Atomic because the test thread polls these while the client thread writes them.
  std::atomic<int> bytes_sent{0};
  std::atomic<bool> send_failed{false};
  // The shared step number at which the connection closed, compared with the answer's step to tell
  // which came first.
  std::atomic<int> closed_at_step{0};
  std::thread thread;

  void start(int port, std::atomic<int>* step) {
    thread = std::thread([this, port, step] {
      int fd = connect_to_loopback(port);
      // On a failed connect or send, send_failed is set and the loop never sends; the header line
      // is left open after "X-Slow: " so the head stays unfinished.
      if (fd < 0 || !send_all(fd, "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")) send_failed = true;
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      std::unique_lock<std::mutex> lock(mutex);
      while (!send_failed && !stop && std::chrono::steady_clock::now() < give_up) {
        // wait_for with the predicate returns true only once stop is set, ending the loop at once;
        // after a 200 ms timeout it returns false and one more header byte goes out.
        if (told.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop; })) break;
        if (!send_all(fd, "a")) send_failed = true;
        ++bytes_sent;
      }
      // Taken just before the socket closes, so it orders the close against the test's answer.
      closed_at_step = ++*step;
      if (fd >= 0) close(fd);
    });
  }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    told.notify_all();
    thread.join();
  }
};

// If the server served one connection at a time, the unfinished head would hold it until the slow
// client closed, and the answer would take step 2 instead of 1.
TEST_F(StandInModelTest, AnswersARequestWhileAnotherConnectionSendsItsHeadSlowly) {
  std::atomic<int> step{0};
  SlowClient slow;
  slow.start(port, &step);
  // Two bytes after the head's start: the server has taken the slow connection by then.
  for (int i = 0; i < 100 && slow.bytes_sent < 2 && !slow.send_failed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ConsoleCapture capture;
  std::string reply = post_generate_request(body_for("tiny:1b", book_run_prompt, "Time is a red thief."));
  int answered_at_step = ++step;
  slow.finish();

  EXPECT_FALSE(slow.send_failed);
  EXPECT_GE(slow.bytes_sent, 2);
  EXPECT_EQ(answered_at_step, 1) << "the answer came only after the slow connection closed";
  EXPECT_EQ(slow.closed_at_step, 2);
  EXPECT_EQ(extract_response_text(reply),
            "Order: the paragraph runs in 1 sentence of 5 words.\\n"
            "**Metaphor**: \\\"Time is a red\\\" names one thing as another.\\n"
            "**Imagery**: the colour \\\"red\\\" paints the scene.\\n");
  EXPECT_EQ(capture.err.str(), "");
}

// Neither an unknown model nor a malformed body is a transport failure: each reply is an error
// object with no answer in it, and nothing goes to stderr. The bad bodies cover non-JSON, an
// array, a missing prompt, a non-string model and an empty body.
TEST_F(StandInModelTest, UnknownModelAndBadBodyGetErrorObjects) {
  ConsoleCapture capture;
  std::string unknown = post_generate_request(body_for("mistral:7b", book_run_prompt, "Hello."));
  EXPECT_EQ(unknown, "{\"error\":\"model 'mistral:7b' not found\"}");
  EXPECT_EQ(extract_response_text(unknown), "");

  for (std::string bad : {"not json", "[1, 2]", "{\"model\": \"llama3.3:latest\"}", "{\"model\": 7, \"prompt\": \"x\"}",
                          ""}) {
    SCOPED_TRACE(bad);
    std::string reply = post_generate_request(bad);
    EXPECT_EQ(reply.rfind("{\"error\":\"", 0), 0u) << reply;
    EXPECT_EQ(extract_response_text(reply), "");
  }
  EXPECT_EQ(capture.err.str(), "");
}

// The port the stand-in names on its first log line, once it has written it.
int announced_port(const BackgroundProgram& program) {
  // Polls the log up to 500 times, 20 ms apart. file.good() is false when getline reached the end
  // before a newline, so a first line still being written is read again later.
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::ifstream file(program.err_path);
    std::string line;
    if (std::getline(file, line) && file.good()) {
      std::size_t at = line.find(" port=");
      // A complete first line without " port=" gives 0, as does running out of attempts.
      if (at == std::string::npos) return 0;
      // stoi reads the digits after "port=" and stops at the next blank.
      return std::stoi(line.substr(at + 6));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// The number after " NAME=" in a log line, or -1 when the line has no such field.
long long log_field(const std::string& line, const std::string& name) {
  std::size_t at = line.find(" " + name + "=");
  if (at == std::string::npos) return -1;
  // The + 2 skips the leading blank and the '='.
  return std::stoll(line.substr(at + name.size() + 2));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> result;
  // A last line without a trailing newline is still returned.
  for (std::string line; std::getline(lines, line);) result.push_back(line);
  return result;
}

TEST(StandInModel, PicksAPortOnRequestAndLogsOneLinePerRequest) {
  Settings saved = settings;
  // Port 0 lets the server choose and name its port in the first log line; this is a separate
  // process from the suite's shared one.
  BackgroundProgram program = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", "0", "--delay-ms", "5"});
  // Stops the program even when an assertion below returns early.
  StopAtScopeEnd stopper{program};
  int port = announced_port(program);
  ASSERT_GT(port, 0);
  settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate";
  ConsoleCapture capture;
  EXPECT_NE(extract_response_text(post_generate_request(body_for("llama3.3:latest", book_run_prompt, "Go now."))), "");
  post_generate_request(body_for("nobody", book_run_prompt, "Go now."));
  // Three requests: a known model, an unknown one (404) and a body with no model (400, logged as
  // model=-).
  post_generate_request("{}");
  // Restored by hand, since this test has no fixture, before the stop so the log is complete.
  settings = saved;
  std::string log = stop_background_program(program);

  std::vector<std::string> log_lines = lines_of(log);
  // Five lines: listening, one per request and the stop line, whose signal 15 is SIGTERM;
  // paragraph_bytes=7 is the length of "Go now.", and failed requests log 0.
  ASSERT_EQ(log_lines.size(), 5u) << log;
  EXPECT_EQ(log_lines[0], "listening host=127.0.0.1 port=" + std::to_string(port) + " models=llama3.3:latest delay_ms=5");
  EXPECT_EQ(log_lines[1].rfind("model=llama3.3:latest paragraph_bytes=7 status=200 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[2].rfind("model=nobody paragraph_bytes=0 status=404 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[3].rfind("model=- paragraph_bytes=0 status=400 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[4], "stopped signal=15");
  EXPECT_GT(log_field(log_lines[1], "received_us"), 0) << log;
  EXPECT_GT(log_field(log_lines[1], "replied_us"), 0) << log;
}

// A generate request body whose paragraph is `paragraph_bytes` letters.
std::string generate_body_with_paragraph(std::size_t paragraph_bytes) {
  // The fixed text around the paragraph is 67 bytes, so 7 letters give a 74-byte body and 5000
  // give 5067, as the limit test asserts.
  return "{\"model\": \"llama3.3:latest\", \"prompt\": \"Say.\\n\\n" + std::string(paragraph_bytes, 'a') +
         "\", \"stream\": false}";
}

// `text` as a gzip stream.
std::string gzip_of(const std::string& text) {
  z_stream stream{};
  // windowBits 15 + 16 asks zlib for a gzip header and trailer instead of the zlib wrapper; a
  // failed init gives an empty string.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  // deflateBound sizes the buffer so a single Z_FINISH call can finish the stream.
  std::string packed(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  int result = deflate(&stream, Z_FINISH);
  // Trimmed to the bytes written; any result short of Z_STREAM_END gives an empty string.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? packed : "";
}

// `body` in the chunked transfer coding, in pieces of at most `piece` bytes.
std::string chunked(const std::string& body, std::size_t piece) {
  std::string coded;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    std::string part = body.substr(at, piece);
    char size[32];
    // Worked: 5067 bytes in 1000-byte pieces give five chunks sized 3e8 and one sized 43 (67),
    // then the zero chunk that ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    coded += size + part + "\r\n";
  }
  return coded + "0\r\n\r\n";
}

std::string request_head(const std::string& fields) {
  // Each field in fields must end with CRLF; the final CRLF ends the head.
  return "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + fields + "\r\n";
}

// Reads from `fd` until the server closes it; `first_bytes` is called once, when the first bytes arrive.
template <typename OnFirstBytes>
std::string read_until_closed(int fd, OnFirstBytes first_bytes) {
  std::string reply;
  char buffer[4096];
  // Ends when the peer closes (recv returns 0) or fails; first_bytes runs before the first append,
  // so only once.
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
    if (reply.empty()) first_bytes();
    reply.append(buffer, static_cast<size_t>(got));
  }
  return reply;
}

std::int64_t system_clock_us() {
  // Microseconds since the epoch, compared directly with received_us and replied_us from the
  // server log.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A stand-in of its own with a body limit of 200 bytes, stopped at the end of the test.
struct LimitedStandInTest : testing::Test {
  // Members start in declaration order: the program, then the stopper that ends it, then the port
  // read from its log, which needs the program running.
  BackgroundProgram program =
      start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", "0", "--max-body-bytes", "200"});
  StopAtScopeEnd stopper{program};
  int port = announced_port(program);
};

// With a 200-byte limit, each raw request goes over its own connection, and the log is read the
// moment the first reply bytes arrive, so the request's log line must already be written. Each
// received_us must also follow the replied_us of the line before, so requests are handled one
// after another.
TEST_F(LimitedStandInTest, ABodyOverTheLimitIsRefusedHoweverItIsSentAndLoggedBeforeItsReply) {
  ASSERT_GT(port, 0);

  // The exchange's own road: a body with a length, unencoded.
  Settings saved = settings;
  settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate";
  ConsoleCapture capture;
  std::string good = post_generate_request(generate_body_with_paragraph(7));
  settings = saved;
  EXPECT_EQ(extract_response_text(good), "Order: the paragraph runs in 1 sentence of 1 words.\\n");
  EXPECT_EQ(capture.err.str(), "");

  // Every body but the small one would be answered 200 if it were read whole.
  const std::string large = generate_body_with_paragraph(5000);
  const std::string small = generate_body_with_paragraph(7);
  const std::string packed = gzip_of(large);
  ASSERT_GT(packed.size(), 0u);
  // The gzip body is under 200 bytes, so its 415 comes from the encoding, not the size.
  ASSERT_LT(packed.size(), 200u);
  struct Case {
    std::string name, request;
    bool end_sending;  // the body runs to the end of the connection
    std::string status_line, log_line;
  };
  // A declared length over the limit gets 413; chunked bodies and bodies with no length get 411;
  // gzip gets 415; only the small identity body gets 200.
  const std::vector<Case> cases = {
      {"with a length", request_head("Content-Length: 5067\r\n") + large, false, "HTTP/1.1 413 Payload Too Large\r\n",
       "model=- paragraph_bytes=0 status=413 received_us="},
      {"in chunks", request_head("Transfer-Encoding: chunked\r\n") + chunked(large, 1000), false,
       "HTTP/1.1 411 Length Required\r\n", "model=- paragraph_bytes=0 status=411 received_us="},
      {"gzip-encoded", request_head("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size()) +
                                    "\r\n") + packed,
       false, "HTTP/1.1 415 Unsupported Media Type\r\n", "model=- paragraph_bytes=0 status=415 received_us="},
      {"without a length", request_head("") + large, true, "HTTP/1.1 411 Length Required\r\n",
       "model=- paragraph_bytes=0 status=411 received_us="},
      {"small, with a length and the identity coding",
       request_head("Content-Encoding: identity\r\nContent-Length: 74\r\n") + small, false, "HTTP/1.1 200 OK\r\n",
       "model=llama3.3:latest paragraph_bytes=7 status=200 received_us="},
  };
  // The Content-Length values written into the cases depend on these sizes.
  ASSERT_EQ(large.size(), 5067u);
  ASSERT_EQ(small.size(), 74u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connect_to_loopback(port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(send_all(fd, c.request));
    // Closing the sending side marks the end of a body that has no length.
    if (c.end_sending) shutdown(fd, SHUT_WR);
    std::string log_at_reply;
    std::string reply = read_until_closed(fd, [&] { log_at_reply = background_program_output(program); });
    close(fd);
    EXPECT_EQ(reply.substr(0, c.status_line.size()), c.status_line) << reply;
    std::vector<std::string> lines = lines_of(log_at_reply);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, c.log_line.size()), c.log_line) << "not logged before its reply\n"
                                                                     << log_at_reply;
  }
  std::string log = stop_background_program(program);

  std::vector<std::string> log_lines = lines_of(log);
  // Eight lines: listening, the exchange's own request, five cases and the stop line.
  ASSERT_EQ(log_lines.size(), 8u) << log;
  EXPECT_EQ(log_lines[0],
            "listening host=127.0.0.1 port=" + std::to_string(port) + " models=llama3.3:latest delay_ms=0");
  EXPECT_EQ(log_lines[1].rfind("model=llama3.3:latest paragraph_bytes=7 status=200 received_us=", 0), 0u) << log;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(log_lines[i + 2].rfind(cases[i].log_line, 0), 0u) << log;
    // For the first case the line before is the exchange's own request.
    EXPECT_GT(log_field(log_lines[i + 2], "received_us"), log_field(log_lines[i + 1], "replied_us")) << log;
  }
  EXPECT_EQ(log_lines[7], "stopped signal=15");
}

// The head announces a 300-letter body, over the 200-byte limit, and asks for 100 Continue.
TEST_F(LimitedStandInTest, ARefusedBodyIsLoggedWithTheArrivalOfItsHead) {
  ASSERT_GT(port, 0);

  // The body goes only once the server has answered the head with "100 Continue".
  const std::string body = generate_body_with_paragraph(300);
  int fd = connect_to_loopback(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(send_all(fd, request_head("Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
                                        "\r\n")));
  std::string interim;
  char byte;
  while (interim.find("\r\n\r\n") == std::string::npos && recv(fd, &byte, 1, 0) == 1) interim += byte;
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  // Taken before the body goes out: received_us must come before it, showing it is the head's
  // arrival, and replied_us at or after it.
  std::int64_t before_body_us = system_clock_us();
  EXPECT_TRUE(send_all(fd, body));
  std::string refusal = read_until_closed(fd, [] {});
  close(fd);
  std::string log = stop_background_program(program);

  EXPECT_EQ(refusal.rfind("HTTP/1.1 413 ", 0), 0u) << refusal;
  std::vector<std::string> log_lines = lines_of(log);
  // Three lines: listening, the refused request and the stop line.
  ASSERT_EQ(log_lines.size(), 3u) << log;
  EXPECT_EQ(log_lines[1].rfind("model=- paragraph_bytes=0 status=413 received_us=", 0), 0u) << log;
  EXPECT_GT(log_field(log_lines[1], "received_us"), 0) << log;
  EXPECT_LT(log_field(log_lines[1], "received_us"), before_body_us) << "received_us is not the head's arrival\n"
                                                                    << log;
  EXPECT_GE(log_field(log_lines[1], "replied_us"), before_body_us) << log;
}

}  // namespace
