// Speed of the per-paragraph text functions on a realistic reply and on a large one.
#include "model/answer.h"
#include "vesking/prompts.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Passed as state.range(0): 3072 bytes, about one real reply.
constexpr std::size_t realistic_size = 3 * 1024;
// 1048576 bytes, to show how the cost grows with input size.
constexpr std::size_t large_size = 1024 * 1024;

// An answer as a model writes it, still JSON-escaped: labelled lines, bold headers, bullets, escapes.
const std::string answer_lines =
    "**Order**: The narrator tells the events in the order they happened, from morning to night.\\n"
    "* Metaphor: The river of time carries the old man along \\u0026 he cannot resist it.\\n"
    "- Irony: The fire warden leaves the stove burning when he goes to bed.\\n"
    "Similies (1): His voice was like gravel under a cart wheel, rough \\u0026 slow.\\n"
    "Dialogue: \\\"Come in,\\\" she said, \\\"the tea is cold.\\\"\\n"
    "Imagery: Grey fog over the harbour / the smell of tar and wet rope.\\n"
    "Tone: Melancholy but warm. : dry humour keeps it from turning bitter.\\n"
    "Setting: A small fishing town on a northern coast \\u003cnorth\\u003e in the last century.\\n";

// A paragraph as a book row holds it: prose with quotes, a tab, line breaks and UTF-8 letters.
const std::string paragraph_lines =
    "\"You will not go,\" said the captain, and the room fell still.\tOutside, the caf\xC3\xA9 lamps\n"
    "burned low over the harbour; nobody answered him, not even the boy by the door.\\\n";

// Whole copies of `unit` are appended until `size` is reached, then the string is cut to exactly
// `size` bytes, so it may end partway through an escape or a multi-byte letter.
std::string repeated_to(const std::string& unit, std::size_t size) {
  std::string text;
  // The last append can pass `size` by up to one unit, so reserving size plus one unit avoids a
  // reallocation before the cut.
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  // Cuts back to exactly `size` bytes, dropping the tail of the last unit.
  text.resize(size);
  return text;
}

// Wraps an already escaped answer, as is, as the "response" field of a JSON reply object, between
// other fields before and after it.
std::string reply_around(const std::string& answer) {
  return "{\"model\":\"llama3.3:latest\",\"created_at\":\"2024-05-01T10:00:00.000000000Z\",\"response\":\"" + answer +
         "\",\"done\":true,\"done_reason\":\"stop\",\"total_duration\":1,\"eval_count\":1}";
}

// Measures escaping a paragraph of prose with quotes, a tab, newlines and non-ASCII bytes, at each
// registered size.
void BM_escape_json_string_content(benchmark::State& state) {
  const std::string paragraph = repeated_to(paragraph_lines, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string escaped = escape_json_string_content(paragraph);
    // Passing data() keeps the escaped string from being optimised away.
    benchmark::DoNotOptimize(escaped.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(paragraph.size()));
}

// The reply is larger than range(0) by the JSON fields around the answer; the byte count below
// includes them.
void BM_extract_response_text(benchmark::State& state) {
  const std::string reply = reply_around(repeated_to(answer_lines, static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    // Each iteration pulls the response field's text out of the whole reply.
    std::string answer = extract_response_text(reply);
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}

// Measures clean_answer_text on the still-escaped answer text, with bullets, bold markers and
// escape sequences in it.
void BM_clean_answer_text(benchmark::State& state) {
  const std::string answer = repeated_to(answer_lines, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string cleaned = clean_answer_text(answer);
    benchmark::DoNotOptimize(cleaned.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

// Worst cases for the marker search: the start marker's first byte everywhere, and no end marker.
void BM_extract_response_text_quotes_only(benchmark::State& state) {
  // The reply is response_start_marker followed by range(0) double-quote bytes, so nothing after
  // the marker closes it.
  const std::string reply = std::string(response_start_marker) +
                            std::string(static_cast<std::size_t>(state.range(0)), '"');
  for (auto _ : state) {
    std::string answer = extract_response_text(reply);
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}

// Every byte starts a pattern that almost matches.
void BM_clean_answer_text_near_misses(benchmark::State& state) {
  // A six-byte unit repeated and cut to range(0) bytes; the cut can end inside the unit.
  const std::string answer = repeated_to("/*(1?\xC7", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string cleaned = clean_answer_text(answer);
    benchmark::DoNotOptimize(cleaned.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

}  // namespace

// Each benchmark runs twice, with state.range(0) set to realistic_size and then large_size.
BENCHMARK(BM_escape_json_string_content)->Arg(realistic_size)->Arg(large_size);
BENCHMARK(BM_extract_response_text)->Arg(realistic_size)->Arg(large_size);
BENCHMARK(BM_clean_answer_text)->Arg(realistic_size)->Arg(large_size);
BENCHMARK(BM_extract_response_text_quotes_only)->Arg(realistic_size)->Arg(large_size);
BENCHMARK(BM_clean_answer_text_near_misses)->Arg(realistic_size)->Arg(large_size);
