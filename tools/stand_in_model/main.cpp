// vesk-stand-in-model: a small local stand-in for the model server's generate
// endpoint, for tests, demos and benchmarks. Its answers are made from the
// paragraph by a few fixed rules, so the same request always gets the same answer.
//
//   vesk-stand-in-model [--host H] [--port N] [--model NAME]... [--delay-ms N]
//                       [--max-body-bytes N]
//
// --port 0 picks a free port; the first line on standard error names the port.
// --max-body-bytes N answers a request whose body has more than N bytes with 413,
// without handling it; 0, the default, sets no limit. With a limit, a body must also
// announce its length and come as it is: one sent in chunks or without a Content-Length
// gets 411 and a content-encoded one 415, unread, since neither could be held to N
// before it is read (vesk always sends a length and never encodes).
// Several connections are served at once, one request per connection.
// Every request to the generate endpoint logs one line on standard error:
//   model=NAME paragraph_bytes=N status=S received_us=T replied_us=T
// with times in microseconds since the epoch; received_us is when the handler got
// the request, replied_us when its reply was ready to go, and the line is written
// before the reply is sent. A request refused before its handler (a body over
// --max-body-bytes or without a length, a body that could not be read) logs model=-
// paragraph_bytes=0 and the time its head was read, also before its refusal is sent.
//
// A paragraph of the form "@repeat COUNT UNIT" (the 8 bytes "@repeat ", a decimal
// byte count of at most 64 MiB, one blank, then UNIT: the rest of the paragraph,
// blanks included) is answered with UNIT repeated and cut to exactly COUNT bytes,
// for measuring how clients cope with long answers. A paragraph that only starts
// like one (no count, no blank after it, an empty UNIT, a count above the limit)
// is answered by the ordinary rules.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <cctype>
#include <csignal>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Options {
  std::string host = "127.0.0.1";
  int port = 11436;
  std::vector<std::string> models;  // "llama3.3:latest" when none is given
  long delay_ms = 0;
  long max_body_bytes = 0;  // 0: no limit
};

// What the log line of the request being served says. The server reads a connection's
// request, runs its handler and logs it on one worker thread, so each worker keeps its own.
struct RequestLog {
  std::string model = "-";
  std::size_t paragraph_bytes = 0;
  std::int64_t received_us = 0;  // 0 until the request's head has been read
};
thread_local RequestLog current_log;


// The most bytes a "@repeat" answer may ask for.
constexpr std::size_t max_repeat_bytes = std::size_t{64} << 20;

volatile std::sig_atomic_t stop_signal = 0;

void note_stop_signal(int signal_number) { stop_signal = signal_number; }

std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool parse_number(std::string_view text, long* value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && *value >= 0;
}

bool parse_options(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (i + 1 >= argc) return false;
    std::string_view value = argv[++i];
    long number = 0;
    if (name == "--host") {
      options->host = std::string(value);
    } else if (name == "--port") {
      if (!parse_number(value, &number) || number > 65535) return false;
      options->port = static_cast<int>(number);
    } else if (name == "--model") {
      options->models.emplace_back(value);
    } else if (name == "--delay-ms") {
      if (!parse_number(value, &options->delay_ms)) return false;
    } else if (name == "--max-body-bytes") {
      if (!parse_number(value, &options->max_body_bytes)) return false;
    } else {
      return false;
    }
  }
  if (options->models.empty()) options->models.push_back("llama3.3:latest");
  return true;
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the byte there starts none.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Bytes that are not UTF-8 become U+FFFD, as servers of this kind read them, so any text parses.
std::string replace_invalid_utf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) {
      result += "\xEF\xBF\xBD";
      ++i;
    } else {
      result.append(text, i, length);
      i += length;
    }
  }
  return result;
}

// JSON string content the way such servers write it: & < > and U+2028/U+2029 as \u escapes too.
std::string escape_json(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '&': case '<': case '>':
        out += "\\u00";
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0x0F];
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += hex_digits[byte >> 4];
          out += hex_digits[byte & 0x0F];
        } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  return out;
}

// The paragraph is what follows the instruction prompt, which ends in the prompt's first blank line.
std::string paragraph_of_prompt(const std::string& prompt) {
  std::size_t blank_line = prompt.find("\n\n");
  std::string paragraph = blank_line == std::string::npos ? prompt : prompt.substr(blank_line + 2);
  if (!paragraph.empty() && paragraph.back() == '\n') paragraph.pop_back();
  return paragraph;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !is_letter(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && (is_letter(text[i]) || text[i] == '\'')) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The sentence around byte `at`: from after the previous sentence end to its own end mark.
std::string_view sentence_around(std::string_view text, std::size_t at) {
  std::size_t start = text.find_last_of(".!?", at == 0 ? 0 : at - 1);
  start = (start == std::string_view::npos || start >= at) ? 0 : start + 1;
  while (start < at && text[start] == ' ') ++start;
  return text.substr(start, at + 1 - start);
}

std::size_t find_word(const std::vector<std::string_view>& words, std::string_view word, std::size_t from = 0) {
  for (std::size_t i = from; i < words.size(); ++i) {
    if (same_word(words[i], word)) return i;
  }
  return words.size();
}

// For "@repeat COUNT UNIT": UNIT repeated and cut to COUNT bytes; false when the paragraph is not one.
bool repeat_answer(std::string_view paragraph, std::string* answer) {
  constexpr std::string_view marker = "@repeat ";
  if (paragraph.substr(0, marker.size()) != marker) return false;
  std::string_view rest = paragraph.substr(marker.size());
  std::size_t count = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
  if (error != std::errc() || end == rest.data() || count > max_repeat_bytes) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  if (rest.size() < 2 || rest[0] != ' ') return false;
  std::string_view unit = rest.substr(1);
  answer->clear();
  answer->reserve(count);
  while (answer->size() + unit.size() <= count) answer->append(unit);
  answer->append(unit.substr(0, count - answer->size()));
  return true;
}

// The answer: one line per finding, each ending in a line break; empty for an empty paragraph.
std::string answer_for(std::string_view paragraph) {
  std::string answer;
  if (paragraph.empty()) return answer;
  if (repeat_answer(paragraph, &answer)) return answer;
  std::vector<std::string_view> words = words_of(paragraph);
  std::size_t sentences = 0;
  for (char c : paragraph) sentences += (c == '.' || c == '!' || c == '?');
  answer += "Order: the paragraph runs in " + std::to_string(sentences == 0 ? 1 : sentences) +
            (sentences > 1 ? " sentences" : " sentence") + " of " + std::to_string(words.size()) + " words.\n";

  std::size_t open_quote = paragraph.find('"');
  std::size_t close_quote = open_quote == std::string_view::npos ? open_quote : paragraph.find('"', open_quote + 1);
  if (close_quote != std::string_view::npos) {
    answer += "Dialogue: a character speaks the words \"" +
              std::string(paragraph.substr(open_quote + 1, close_quote - open_quote - 1)) + "\".\n";
  }

  std::size_t like = find_word(words, "like");
  if (like > 0 && like + 1 < words.size()) {
    answer += "Simile: \"" + std::string(words[like - 1]) + " like " + std::string(words[like + 1]) +
              "\" compares one thing with another.\n";
  }
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    if (same_word(words[i], "as") && same_word(words[i + 2], "as")) {
      answer += "Simile: \"as " + std::string(words[i + 1]) + " as\" makes a comparison.\n";
      break;
    }
  }

  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].size() > 1 && words[i + 1].size() > 1 && lower(words[i][0]) == lower(words[i + 1][0]) &&
        !same_word(words[i], words[i + 1])) {
      answer += "Alitteration: \"" + std::string(words[i]) + " " + std::string(words[i + 1]) +
                "\" repeats the letter " + std::string(1, lower(words[i][0])) + ".\n";
      break;
    }
  }

  std::size_t question = paragraph.find('?');
  if (question != std::string_view::npos) {
    answer += "Rhetoric: the question \"" + std::string(sentence_around(paragraph, question)) +
              "\" is asked for effect.\n";
  }
  std::size_t exclamation = paragraph.find('!');
  if (exclamation != std::string_view::npos) {
    answer += "Hyperbole: \"" + std::string(sentence_around(paragraph, exclamation)) + "\" overstates the moment.\n";
  }

  for (std::string_view verb : {"is", "was"}) {
    std::size_t at = find_word(words, verb);
    if (at > 0 && at + 2 < words.size() && (same_word(words[at + 1], "a") || same_word(words[at + 1], "an"))) {
      answer += "**Metaphor**: \"" + std::string(words[at - 1]) + " " + std::string(verb) + " " +
                std::string(words[at + 1]) + " " + std::string(words[at + 2]) + "\" names one thing as another.\n";
      break;
    }
  }
  for (std::string_view colour : {"red", "green", "blue", "black", "white", "gold", "grey", "silver"}) {
    std::size_t at = find_word(words, colour);
    if (at < words.size()) {
      answer += "**Imagery**: the colour \"" + std::string(words[at]) + "\" paints the scene.\n";
      break;
    }
  }
  for (std::string_view place : {"night", "morning", "evening", "house", "room", "street", "sea", "city", "forest"}) {
    std::size_t at = find_word(words, place);
    if (at < words.size()) {
      answer += "Setting: the scene is placed by the word \"" + std::string(words[at]) + "\".\n";
      break;
    }
  }
  if (find_word(words, "I") < words.size()) answer += "Narration: told in the first person.\n";
  if (paragraph.find('&') != std::string_view::npos || paragraph.find('<') != std::string_view::npos) {
    answer += "Tone: the signs & and < give it a terse, technical tone.\n";
  }
  return answer;
}

// UTC time with nanoseconds, as servers of this kind stamp their replies.
std::string created_at_text() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  long nanoseconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string nanos = std::to_string(nanoseconds);
  return std::string(text, length) + "." + std::string(9 - nanos.size(), '0') + nanos + "Z";
}

void set_error(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content("{\"error\":\"" + escape_json(message) + "\"}", "application/json; charset=utf-8");
}

void handle_generate(const Options& options, const httplib::Request& req, httplib::Response& res) {
  current_log.received_us = now_us();
  nlohmann::json body = nlohmann::json::parse(replace_invalid_utf8(req.body), nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    set_error(res, 400, "invalid request body: not a JSON object");
    return;
  }
  auto model = body.find("model");
  auto prompt = body.find("prompt");
  auto stream = body.find("stream");
  if (model == body.end() || !model->is_string() || prompt == body.end() || !prompt->is_string() ||
      (stream != body.end() && !stream->is_boolean())) {
    set_error(res, 400, "invalid request body: \"model\" and \"prompt\" must be strings, \"stream\" a boolean");
    return;
  }
  std::string model_name = model->get<std::string>();
  current_log.model = model_name;
  bool known = false;
  for (const std::string& name : options.models) known = known || name == model_name;
  if (!known) {
    set_error(res, 404, "model '" + model_name + "' not found");
    return;
  }
  std::string paragraph = paragraph_of_prompt(prompt->get<std::string>());
  current_log.paragraph_bytes = paragraph.size();
  std::string response = answer_for(paragraph);
  if (options.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.delay_ms));
  std::int64_t took_ns = (now_us() - current_log.received_us) * 1000;
  std::size_t prompt_tokens = prompt->get_ref<const std::string&>().size() / 4 + 1;
  std::size_t answer_tokens = response.size() / 4;
  std::string reply = "{\"model\":\"" + escape_json(model_name) + "\",\"created_at\":\"" + created_at_text() +
                      "\",\"response\":\"" + escape_json(response) +
                      "\",\"done\":true,\"done_reason\":\"stop\",\"total_duration\":" + std::to_string(took_ns) +
                      ",\"load_duration\":" + std::to_string(took_ns / 20) +
                      ",\"prompt_eval_count\":" + std::to_string(prompt_tokens) +
                      ",\"prompt_eval_duration\":" + std::to_string(took_ns / 4) +
                      ",\"eval_count\":" + std::to_string(answer_tokens) +
                      ",\"eval_duration\":" + std::to_string(took_ns / 2) + "}";
  res.status = 200;
  res.set_content(reply, "application/json; charset=utf-8");
}

// Blanks and control bytes in a model name would split the log line's fields.
std::string log_word(const std::string& text) {
  std::string word = text.empty() ? "-" : text;
  for (char& c : word) {
    if (static_cast<unsigned char>(c) <= 0x20) c = '?';
  }
  return word;
}

// Writes the log line of the request that `log` describes, answered with `status`.
void write_log_line(RequestLog& log, int status) {
  std::int64_t replied_us = now_us();
  // A head refused as malformed is answered before it could be stamped.
  if (log.received_us == 0) log.received_us = replied_us;
  std::fprintf(stderr, "model=%s paragraph_bytes=%zu status=%d received_us=%" PRId64 " replied_us=%" PRId64 "\n",
               log_word(log.model).c_str(), log.paragraph_bytes, status, log.received_us, replied_us);
  std::fflush(stderr);
}

// Notes when the current request's head was read, unless that is noted already.
void stamp_head_arrival() {
  if (current_log.received_us == 0) current_log.received_us = now_us();
}

// The methods whose body the server reads before it routes the request.
bool reads_a_body(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// Under a body limit, the status that refuses a body whose size is not known before it is
// read (in chunks, without a length, or encoded and so decoded as it is read), with its
// message; 0 when the body may be read.
int refusal_of_unsized_body(const httplib::Request& req, std::string* message) {
  if (!reads_a_body(req.method)) return 0;
  if (req.has_header("Transfer-Encoding") || !req.has_header("Content-Length")) {
    *message = "request body must be sent with a Content-Length and no Transfer-Encoding";
    return 411;
  }
  auto [first, last] = req.headers.equal_range("Content-Encoding");
  for (auto header = first; header != last; ++header) {
    if (!same_word(header->second, "identity")) {
      *message = "request body must not be content-encoded";
      return 415;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    std::cerr << "usage: vesk-stand-in-model [--host H] [--port N] [--model NAME]... [--delay-ms N]"
                 " [--max-body-bytes N]\n";
    return 2;
  }

  // The handler only notes the signal; the server is stopped from the main thread, outside it.
  struct sigaction action{};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  httplib::Server server;
  // Several workers, so a slow client holds back only its own connection.
  server.new_task_queue = [] { return new httplib::ThreadPool(8); };
  // One request per connection, so an idle client cannot keep a worker after its request.
  server.set_keep_alive_max_count(1);
  if (options.max_body_bytes > 0) server.set_payload_max_length(static_cast<std::size_t>(options.max_body_bytes));
  // A client that waits for "100 Continue" sends its body only after this, so the head's
  // arrival is noted before anything of the body can be read.
  server.set_expect_100_continue_handler([](const httplib::Request&, httplib::Response&) {
    stamp_head_arrival();
    return 100;
  });
  // Runs once the head is read, before the body: a request refused while its body is read
  // then logs its own arrival. A body that cannot be held to the limit is refused unread.
  server.set_pre_routing_handler([&options](const httplib::Request& req, httplib::Response& res) {
    stamp_head_arrival();
    std::string message;
    int status = options.max_body_bytes > 0 ? refusal_of_unsized_body(req, &message) : 0;
    if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
    set_error(res, status, message);
    if (status == 415) res.set_header("Accept-Encoding", "identity");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("vesk stand-in model is running", "text/plain; charset=utf-8");
  });
  server.Post("/api/generate", [&options](const httplib::Request& req, httplib::Response& res) {
    handle_generate(options, req, res);
  });
  // Runs for every reply, handled or refused, before it is written: with several workers, a
  // client that sends its next request as soon as a reply arrives must never find that
  // request logged first.
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/api/generate") write_log_line(current_log, res.status);
    current_log = RequestLog{};
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(options.host, port)) {
    port = 0;
  }
  if (port == 0) {
    std::fprintf(stderr, "cannot listen on %s port %d\n", options.host.c_str(), options.port);
    return 1;
  }
  std::string model_list;
  for (const std::string& name : options.models) {
    if (!model_list.empty()) model_list += ',';
    model_list += log_word(name);
  }
  std::fprintf(stderr, "listening host=%s port=%d models=%s delay_ms=%ld\n", options.host.c_str(), port,
               model_list.c_str(), options.delay_ms);
  std::fflush(stderr);

  std::thread listener([&server] { server.listen_after_bind(); });
  while (stop_signal == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.stop();
  listener.join();
  std::fprintf(stderr, "stopped signal=%d\n", static_cast<int>(stop_signal));
  return 0;
}
