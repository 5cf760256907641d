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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <string>
#include <vector>

namespace {

struct StandInModelTest : testing::Test {
  static inline BackgroundProgram stand_in;
  static inline int port = 0;
  Settings saved = settings;

  static void SetUpTestSuite() {
    port = free_loopback_port(31000);
    stand_in = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", std::to_string(port), "--model",
                                         "llama3.3:latest", "--model", "tiny:1b"});
    ASSERT_TRUE(wait_for_port(port, 10.0));
  }
  static void TearDownTestSuite() { stop_background_program(stand_in); }

  void SetUp() override { settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate"; }
  ~StandInModelTest() override { settings = saved; }
};

std::string body_for(const std::string& model, std::string_view run_prompt, const std::string& paragraph) {
  return build_generate_request_body(model, build_prompt_text(std::string(run_prompt), paragraph));
}

TEST_F(StandInModelTest, AnswersAGenerateRequestWithAnAnswerCutOutWhole) {
  const std::string paragraph = "She said \"Come & see <it>\" as bold as brass. Was the sea like glass?";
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
    std::size_t answer_end = reply.find(std::string(response_start_marker)) + response_start_marker.size() +
                             expected_answer.size();
    EXPECT_EQ(reply.substr(answer_end, 36), "\",\"done\":true,\"done_reason\":\"stop\",\"");
    EXPECT_EQ(reply.back(), '}');
    EXPECT_EQ(reply.find(' ', answer_end), std::string::npos);
  }
  EXPECT_EQ(capture.err.str(), "");
}

TEST_F(StandInModelTest, AnswersFollowTheParagraphAndEveryNamedModel) {
  struct Case {
    std::string name, model, paragraph, answer;
  };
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
    EXPECT_NE(reply.find("\"response\":\"" + c.answer + "\",\"done\":true,"), std::string::npos) << reply;
    EXPECT_EQ(extract_response_text(reply), c.answer);
    EXPECT_EQ(capture.err.str(), "");
  }
}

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
    std::string reply = post_generate_request(body_for("llama3.3:latest", database_run_prompt, c.paragraph));
    EXPECT_NE(reply.find("\"response\":\"" + c.answer + "\",\"done\":true,"), std::string::npos) << reply;
    EXPECT_EQ(extract_response_text(reply), c.answer);
  }

  // 1 MiB of a 17-byte unit: 61680 whole units, then the unit's first 16 bytes.
  std::string long_answer = extract_response_text(
      post_generate_request(body_for("llama3.3:latest", book_run_prompt, "@repeat 1048576 Characterization*")));
  EXPECT_EQ(long_answer.size(), 1048576u);
  EXPECT_EQ(long_answer.substr(0, 40), "Characterization*Characterization*Charac");
  EXPECT_EQ(long_answer.substr(long_answer.size() - 20), "ion*Characterization");
  EXPECT_EQ(capture.err.str(), "");
}

bool send_all(int fd, std::string_view bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Connects to 127.0.0.1:`port` and sends the start of a request head, then one more byte
// every 200 ms until told to stop or 30 s have passed; counts `step` when it closes.
struct SlowClient {
  std::mutex mutex;
  std::condition_variable told;
  bool stop = false;
  std::atomic<int> bytes_sent{0};
  std::atomic<bool> send_failed{false};
  std::atomic<int> closed_at_step{0};
  std::thread thread;

  void start(int port, std::atomic<int>* step) {
    thread = std::thread([this, port, step] {
      int fd = connect_to_loopback(port);
      if (fd < 0 || !send_all(fd, "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")) send_failed = true;
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      std::unique_lock<std::mutex> lock(mutex);
      while (!send_failed && !stop && std::chrono::steady_clock::now() < give_up) {
        if (told.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop; })) break;
        if (!send_all(fd, "a")) send_failed = true;
        ++bytes_sent;
      }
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
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::ifstream file(program.err_path);
    std::string line;
    if (std::getline(file, line) && file.good()) {
      std::size_t at = line.find(" port=");
      if (at == std::string::npos) return 0;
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
  return std::stoll(line.substr(at + name.size() + 2));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> result;
  for (std::string line; std::getline(lines, line);) result.push_back(line);
  return result;
}

TEST(StandInModel, PicksAPortOnRequestAndLogsOneLinePerRequest) {
  Settings saved = settings;
  BackgroundProgram program = start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", "0", "--delay-ms", "5"});
  int port = announced_port(program);
  ASSERT_GT(port, 0);
  settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate";
  ConsoleCapture capture;
  EXPECT_NE(extract_response_text(post_generate_request(body_for("llama3.3:latest", book_run_prompt, "Go now."))), "");
  post_generate_request(body_for("nobody", book_run_prompt, "Go now."));
  post_generate_request("{}");
  settings = saved;
  std::string log = stop_background_program(program);

  std::istringstream lines(log);
  std::vector<std::string> log_lines;
  for (std::string line; std::getline(lines, line);) log_lines.push_back(line);
  ASSERT_EQ(log_lines.size(), 5u) << log;
  EXPECT_EQ(log_lines[0], "listening host=127.0.0.1 port=" + std::to_string(port) + " models=llama3.3:latest delay_ms=5");
  EXPECT_EQ(log_lines[1].rfind("model=llama3.3:latest paragraph_bytes=7 status=200 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[2].rfind("model=nobody paragraph_bytes=0 status=404 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[3].rfind("model=- paragraph_bytes=0 status=400 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[4], "stopped signal=15");
  std::size_t received = log_lines[1].find("received_us=");
  std::size_t replied = log_lines[1].find(" replied_us=");
  ASSERT_NE(replied, std::string::npos);
  long long received_us = std::stoll(log_lines[1].substr(received + 12, replied - received - 12));
  long long replied_us = std::stoll(log_lines[1].substr(replied + 12));
  EXPECT_GT(received_us, 0);
  EXPECT_GT(replied_us, 0);
}

TEST(StandInModel, ABodyOverTheLimitIsRefusedAndLoggedWithItsOwnValues) {
  Settings saved = settings;
  BackgroundProgram program =
      start_background_program({VESK_STAND_IN_MODEL_BINARY, "--port", "0", "--max-body-bytes", "200"});
  int port = announced_port(program);
  ASSERT_GT(port, 0);
  settings.llm_server_url = "http://127.0.0.1:" + std::to_string(port) + "/api/generate";
  ConsoleCapture capture;
  std::string good = post_generate_request(
      "{\"model\": \"llama3.3:latest\", \"prompt\": \"Say.\\n\\nGo now.\\n\", \"stream\": false}");
  settings = saved;
  EXPECT_EQ(extract_response_text(good), "Order: the paragraph runs in 1 sentence of 2 words.\\n");
  EXPECT_EQ(capture.err.str(), "");

  // The over-large body follows its head after a pause, so the head's arrival is told
  // apart from the moment the refusal is sent.
  std::string body = "{\"model\": \"tiny:1b\", \"prompt\": \"Say.\\n\\n" + std::string(300, 'a') + "\"}";
  int fd = connect_to_loopback(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(send_all(fd, "POST /api/generate HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(send_all(fd, body));
  std::string refusal;
  char buffer[4096];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) refusal.append(buffer, static_cast<size_t>(got));
  close(fd);
  std::string log = stop_background_program(program);

  EXPECT_EQ(refusal.rfind("HTTP/1.1 413 ", 0), 0u) << refusal;
  std::vector<std::string> log_lines = lines_of(log);
  ASSERT_EQ(log_lines.size(), 4u) << log;
  EXPECT_EQ(log_lines[0],
            "listening host=127.0.0.1 port=" + std::to_string(port) + " models=llama3.3:latest delay_ms=0");
  EXPECT_EQ(log_lines[1].rfind("model=llama3.3:latest paragraph_bytes=7 status=200 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[2].rfind("model=- paragraph_bytes=0 status=413 received_us=", 0), 0u) << log;
  EXPECT_EQ(log_lines[3], "stopped signal=15");
  long long first_replied_us = log_field(log_lines[1], "replied_us");
  long long second_received_us = log_field(log_lines[2], "received_us");
  long long second_replied_us = log_field(log_lines[2], "replied_us");
  EXPECT_GT(first_replied_us, 0);
  EXPECT_GT(second_received_us, first_replied_us) << log;
  EXPECT_GE(second_replied_us - second_received_us, 250000) << "received_us is not the head's arrival\n" << log;
}

}  // namespace
