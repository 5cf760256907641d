/*
 * Pins two answer functions with tables of worked cases: extract_response_text, which cuts the
 * answer out of a raw model reply between the start and end markers, and clean_answer_text, which
 * strips escapes and list markup from an answer byte by byte. Each case runs under SCOPED_TRACE so
 * a failure names it, and the ""s literals keep zero bytes inside the strings.
 */
#include "model/answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct TextCase {
  std::string name, input, output;
};

// Copied into std::string so they can be joined with + when building replies.
const std::string start_marker(response_start_marker);
const std::string end_marker(response_end_marker);

TEST(ResponseMarkers, AreTheTwelveAndThirteenBytes) {
  EXPECT_EQ(start_marker, "\x22\x72\x65\x73\x70\x6F\x6E\x73\x65\x22\x3A\x22");
  EXPECT_EQ(end_marker, "\x22\x2C\x22\x64\x6F\x6E\x65\x22\x3A\x74\x72\x75\x65");
}

// A reply with no start marker, such as an error body, gives an empty string; with no end marker
// everything after the start marker comes back; only the first start marker and the first end
// marker after it count. Escapes are returned as received.
TEST(ExtractResponseText, CutsBetweenTheFirstStartMarkerAndTheFirstEndMarkerAfterIt) {
  const std::vector<TextCase> cases = {
      {"empty reply", "", ""},
      {"JSON error body", "{\"error\":\"model 'x' not found\"}", ""},
      {"blank after the colon", "{\"response\": \"abc\",\"done\":true}", ""},
      {"empty response string", "{" + start_marker + end_marker + "}", ""},
      {"start marker as the last 12 bytes", "{\"model\":\"m\"," + start_marker, ""},
      {"start marker, abc, end marker", start_marker + "abc" + end_marker, "abc"},
      {"no end marker: the rest of the reply", start_marker + "a\",\"done\":false}", "a\",\"done\":false}"},
      {"two answers: the first", start_marker + "one" + end_marker + start_marker + "two" + end_marker, "one"},
      {"end marker before the start marker is not looked at", end_marker + start_marker + "x" + end_marker, "x"},
      {"escapes stay as they are",
       "{\"model\":\"m\"," + start_marker + "Order: a\\nA \\u0026 \\\"B\\\"" + end_marker + ",\"done_reason\":\"stop\"}",
       "Order: a\\nA \\u0026 \\\"B\\\""},
      {"zero bytes are ordinary", "\0"s + start_marker + "a\0b"s + end_marker, "a\0b"s},
      {"half an end marker at the end", start_marker + "abc\",\"done\":tru", "abc\",\"done\":tru"},
      {"start marker cut short", "\"response\":", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_response_text(c.input), c.output);
  }
}

// Worked: a backslash is dropped and the byte after it kept, so backslash-n becomes n; "* ", "- "
// and "/ " go together with the byte after them, so "calm/ quiet" loses "/ q"; a step that would
// pass the end ends the pass, as in "ab* ".
TEST(CleanAnswerText, WorkedCases) {
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"escaped newlines become n", "Order: a\\nMetaphor: b\\n", "Order: anMetaphor: bn"},
      {"star and blank drop the next byte", "* Order: x", "rder: x"},
      {"dash and blank drop the next byte", "- Order: x", "rder: x"},
      {"(1): goes, the blank stays", "(1): Order", " Order"},
      {"ampersand escape goes whole", "A \\u0026 B", "A  B"},
      {"slash and blank drop the rest", "x / y", "x "},
      {"slash and blank drop one more byte", "Tone: calm/ quiet", "Tone: calmuiet"},
      {"dot blank colon", "a. : b", "a b"},
      {"triple slash-stars", "/**/**/**x", "x"},
      {"one slash-stars", "/**/x", "/x"},
      {"3F C7 FF drops four bytes", "\x3F\xC7\xFF\x41\x42", "\x42"},
      {"3F C7 A3 drops three bytes", "\x3F\xC7\xA3\x41\x42", "AB"},
      {"backslash then slash and blank", "\\/ x", ""},
      {"ab then star blank", "ab* ", "ab"},
      {"ab then star blank X", "ab* X", "ab"},
      {"ab then slash blank", "ab/ ", "ab"},
      {"ab then slash blank X", "ab/ X", "ab"},
      {"ab then lone backslash", "ab\\", "ab"},
      {"ab then 3F C7 FF", "ab\x3F\xC7\xFF", "ab"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean_answer_text(c.input), c.output);
  }
}

// At each position the tests are tried once, in a fixed order, so "(1):(2):x" loses both markers
// while "(2):(1):x" keeps "(1):", whose test was already passed for that step.
TEST(CleanAnswerText, EachTestOncePerStepInListOrder) {
  const std::vector<TextCase> cases = {
      {"later pattern after an earlier one", "(1):(2):x", "x"},
      {"earlier pattern after a later one stays", "(2):(1):x", "(1):x"},
      {"other unicode escapes lose only the backslash", "\\u003c", "u003c"},
      {"backslash reached by dot blank colon is copied", ". :\\n", "\\n"},
      {"escaped quote", "say \\\"hi\\\"", "say \"hi\""},
      {"two backslashes become one", "a\\\\b", "a\\b"},
      {"ampersand escape after a jump by (1): loses only its backslash", "(1):\\u0026x", "u0026x"},
      {"ampersand escape after 3F C7 FF jump goes whole", "\x3F\xC7\xFF" "Z\\u0026x", "x"},
      {"3F C7 D6 and 3F C7 F4", "a\x3F\xC7\xD6-b\x3F\xC7\xF4-c", "abc"},
      {"3F C7 A5", "a\x3F\xC7\xA5" "b", "ab"},
      {"bold headers copied unchanged", "**Order**: x", "**Order**: x"},
      {"numbered line copied unchanged", "1. Order: x", "1. Order: x"},
      {"slash-stars reached by a jump of its own test stays", "/**/**x", "/**x"},
      {"zero byte copied like any other", "a\0\\b"s, "a\0b"s},
      {"question mark alone copied", "Why?\xC7", "Why?\xC7"},
      {"advance past the end ends the pass", "x\x3F\xC7\xFF", "x"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clean_answer_text(c.input), c.output);
  }
}

}  // namespace
