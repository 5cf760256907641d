#include "model/answer.h"

#include <array>
#include <cstring>

namespace {

// One cleaning test: the bytes it drops and how far a match moves the reading position.
struct CleaningTest {
  std::string_view pattern;
  std::size_t advance;
};

// Tests 1 to 14 of a step, in the order they are made; some advances also drop the byte after the pattern.
constexpr std::array<CleaningTest, 14> step_tests = {{
    {"?\xC7\xFF", 4},
    {"?\xC7\xD6", 4},
    {"?\xC7\xF4", 4},
    {"* ", 3},
    {"- ", 3},
    {"?\xC7\xA3", 3},
    {"?\xC7\xA5", 3},
    {"\\u0026", 6},
    {"(1):", 4},
    {"(2):", 4},
    {"/**/**/**", 9},
    {"/**", 3},
    {"\\", 1},
    {". :", 3},
}};

// Test 15 ends its step without copying anything.
constexpr CleaningTest final_test = {"/ ", 3};

// Whether some test's pattern begins with the byte; any other byte is simply copied.
constexpr std::array<bool, 256> pattern_first_bytes = [] {
  std::array<bool, 256> first{};
  for (const CleaningTest& test : step_tests) first[static_cast<unsigned char>(test.pattern[0])] = true;
  first[static_cast<unsigned char>(final_test.pattern[0])] = true;
  return first;
}();

bool matches_at(std::string_view text, std::size_t position, std::string_view pattern) {
  return text.size() - position >= pattern.size() && text[position] == pattern[0] &&
         std::memcmp(text.data() + position, pattern.data(), pattern.size()) == 0;
}

}  // namespace

std::string extract_response_text(std::string reply) {
  std::size_t start = reply.find(response_start_marker);
  if (start == std::string::npos) return {};
  std::size_t answer_begin = start + response_start_marker.size();
  std::size_t end = reply.find(response_end_marker, answer_begin);
  // Cut in place: a long reply is not held twice.
  if (end != std::string::npos) reply.erase(end);
  reply.erase(0, answer_begin);
  return reply;
}

std::string clean_answer_text(std::string answer_text) {
  std::string_view text = answer_text;
  std::string cleaned;
  cleaned.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    // Runs of bytes that start no pattern are copied whole; a step over any of them copies just that byte.
    std::size_t run_end = position;
    while (run_end < text.size() && !pattern_first_bytes[static_cast<unsigned char>(text[run_end])]) ++run_end;
    if (run_end > position) {
      cleaned.append(text, position, run_end - position);
      position = run_end;
      continue;
    }
    for (const CleaningTest& test : step_tests) {
      if (matches_at(text, position, test.pattern)) {
        position += test.advance;
        // An advance onto or past the end drops what it covers and ends the pass.
        if (position >= text.size()) return cleaned;
      }
    }
    if (matches_at(text, position, final_test.pattern)) {
      position += final_test.advance;
      continue;
    }
    cleaned += text[position];
    ++position;
  }
  return cleaned;
}
