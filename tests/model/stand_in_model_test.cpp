// The exchange against the project's stand-in model server, run as a child process.
#include "model/answer.h"
#include "model/exchange.h"

#include "child_process.h"
#include "console/settings.h"
#include "console_capture.h"
#include "vesking/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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

}  // namespace
