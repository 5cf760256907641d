/*
 * Checks the two instruction prompts byte for byte against their stored copies and against their
 * fixed layout. Each prompt is 771 bytes, ends in ": \n\n" written with literal backslashes, and
 * shares its first 663 bytes with the other. The file then tries escape_json_string_content,
 * build_prompt_text, build_generate_request_body and read_source_row on worked inputs. A request
 * body is the prompt text between a 40-byte head for the model llama3.3:latest and the 19-byte
 * tail of the stream field.
 */
#include "vesking/prompts.h"

#include "expected_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// Ends at byte 663. The book prompt goes on with " and then why", the database prompt with "s then
// a colon".
constexpr std::string_view shared_head_end = "Make sure each device found starts with the device";

TEST(Prompts, EachIsSentWordForWordAsWritten) {
  EXPECT_EQ(book_run_prompt, expected_book_run_prompt);
  EXPECT_EQ(database_run_prompt, expected_database_run_prompt);
}

TEST(Prompts, BothAre771PrintableCharactersEndingInTwoEscapedNewlines) {
  for (std::string_view prompt : {book_run_prompt, database_run_prompt}) {
    // The 30 bytes from offset 663 differ between the two prompts, so a failure shows which prompt
    // it came from.
    SCOPED_TRACE(std::string(prompt.substr(663, 30)));
    EXPECT_EQ(prompt.size(), 771u);
    for (char c : prompt) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
    }
    EXPECT_EQ(prompt.substr(prompt.size() - 6), ": \\n\\n");
    // The last six bytes sit at 765 to 770, so the two backslashes of the escaped newlines are at
    // 767 and 769, and they are the only backslashes.
    EXPECT_EQ(prompt.find('\\'), 767u);
    EXPECT_EQ(prompt.find('\\', 768), 769u);
    EXPECT_EQ(prompt.find('\\', 770), std::string_view::npos);
    // With no double quote, the prompt can go into a JSON string without further escaping.
    EXPECT_EQ(prompt.find('"'), std::string_view::npos);
    EXPECT_EQ(prompt.substr(0, 70), "Given the following paragraph of literature label literature devices: ");
    EXPECT_NE(prompt.find("Order, parallel plot, epigraph, metaphor,"), std::string_view::npos);
    EXPECT_NE(prompt.find("personinfication, prose, pun,"), std::string_view::npos);
    EXPECT_NE(prompt.find(" verbal irony, and allegory. "), std::string_view::npos);
  }
}

TEST(Prompts, ShareTheir663CharacterHeadAndDifferInTheLast108) {
  EXPECT_EQ(book_run_prompt.substr(0, 663), database_run_prompt.substr(0, 663));
  EXPECT_EQ(book_run_prompt.find(shared_head_end) + shared_head_end.size(), 663u);
  EXPECT_NE(book_run_prompt[663], database_run_prompt[663]);
  EXPECT_EQ(book_run_prompt.substr(663),
            " and then why. Make sure to separate devices when there are two detected of the same literature "
            "device: \\n\\n");
  EXPECT_EQ(database_run_prompt.substr(663),
            "s then a colon and then why. Make sure to separate devices when there are two detected of the same "
            "why: \\n\\n");
}

TEST(EscapeJsonStringContent, WritesEachByteAsTheTableSays) {
  struct Case {
    std::string name, text, escaped;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"plain text unchanged", "The end, said she. / ok", "The end, said she. / ok"},
      {"double quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"line feed", "\n", "\\n"},
      {"carriage return", "\r", "\\r"},
      {"tab", "\t", "\\t"},
      {"backspace", "\b", "\\b"},
      {"form feed", "\f", "\\f"},
      {"zero byte", "\0"s, "\\u0000"},
      {"0x01", "\x01", "\\u0001"},
      {"escape character in lower-case hex", "\x1B", "\\u001b"},
      {"0x1F", "\x1F", "\\u001f"},
      {"vertical tab", "\v", "\\u000b"},
      {"0x7F unchanged", "\x7F", "\x7F"},
      {"UTF-8 accented letter unchanged", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"bytes 0x80 and 0xFF unchanged", "\x80\xFF", "\x80\xFF"},
      {"mixed", "a\"b\\c\nd\te\x01", "a\\\"b\\\\c\\nd\\te\\u0001"},
      {"already escaped text is escaped again", "\\n", "\\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escape_json_string_content(c.text), c.escaped);
  }
}

TEST(BuildPromptText, JoinsPromptEscapedParagraphAndEscapedNewline) {
  // 771 prompt bytes plus the two-byte escaped newline give 773.
  std::string empty = build_prompt_text(std::string(book_run_prompt), "");
  EXPECT_EQ(empty.size(), 773u);
  EXPECT_EQ(empty, std::string(expected_book_run_prompt) + "\\n");

  std::string text = build_prompt_text(std::string(database_run_prompt), "One\ntwo \"three\"");
  EXPECT_EQ(text, std::string(expected_database_run_prompt) + "One\\ntwo \\\"three\\\"\\n");
  // The escaped paragraph adds 18 bytes: One 3, \n 2, "two " 4, \" 2, three 5, \" 2.
  EXPECT_EQ(text.size(), 773u + 18u);
}

TEST(BuildGenerateRequestBody, SevenCharacterParagraphGivesThe839ByteBody) {
  // 40 head + 771 prompt + 7 paragraph + 2 escaped newline + 19 tail = 839.
  std::string body = build_generate_request_body("llama3.3:latest", build_prompt_text(std::string(book_run_prompt), "Go now."));
  EXPECT_EQ(body.size(), 839u);
  EXPECT_EQ(body, "{\"model\": \"llama3.3:latest\", \"prompt\": \"" + std::string(expected_book_run_prompt) +
                      "Go now.\\n\", \"stream\": false}");
}

TEST(BuildGenerateRequestBody, EscapesTheModelNameAndKeepsThePromptTextAsGiven) {
  std::string prompt_text = build_prompt_text(std::string(book_run_prompt), "\"Hi\\\"\r\t\x01\xC3\xA9\n");
  // From offset 771 comes the escaped paragraph and then the appended escaped newline. The UTF-8 é
  // stays as its two bytes.
  EXPECT_EQ(prompt_text.substr(771), "\\\"Hi\\\\\\\"\\r\\t\\u0001\xC3\xA9\\n\\n");

  std::string body = build_generate_request_body("my \"model\"", prompt_text);
  EXPECT_EQ(body, "{\"model\": \"my \\\"model\\\"\", \"prompt\": \"" + prompt_text + "\", \"stream\": false}");

  std::string empty_model = build_generate_request_body("", prompt_text);
  EXPECT_EQ(empty_model.substr(0, 25), "{\"model\": \"\", \"prompt\": \"");
  // An empty model name drops the 15 bytes of llama3.3:latest from the head: 25 + 773 + 19 = 817
  // for 773 bytes of prompt text, plus whatever the prompt text has beyond 773.
  EXPECT_EQ(empty_model.size(), 817u + prompt_text.size() - 773u);
}

TEST(BuildGenerateRequestBody, TheTwoRunsDifferOnlyInTheLast108CharactersOfThePrompt) {
  std::string paragraph = "A lamp burned low.";
  std::string book = build_generate_request_body("llama3.3:latest", build_prompt_text(std::string(book_run_prompt), paragraph));
  std::string database =
      build_generate_request_body("llama3.3:latest", build_prompt_text(std::string(database_run_prompt), paragraph));
  ASSERT_EQ(book.size(), database.size());
  // The head before the prompt text is 40 bytes.
  std::size_t prompt_start = std::string_view("{\"model\": \"llama3.3:latest\", \"prompt\": \"").size();
  EXPECT_EQ(book.substr(0, prompt_start + 663), database.substr(0, prompt_start + 663));
  // Bytes 663 to 770 of the prompt text are where the two prompts differ.
  EXPECT_NE(book.substr(prompt_start + 663, 108), database.substr(prompt_start + 663, 108));
  EXPECT_EQ(book.substr(prompt_start + 771), database.substr(prompt_start + 771));
}

TEST(ReadSourceRow, TakesFourColumnsAsTextCutAtTheirFirstZeroByte) {
  struct Case {
    std::string name;
    std::vector<const char*> columns;  // nullptr is SQL NULL
    std::vector<unsigned long> lengths;
    SourceRow expected;
  };
  // Five bytes with no terminator, so only the length of 5 bounds the array.
  static const char with_zero[] = {'a', 'b', '\0', 'c', 'd'};
  const std::vector<Case> cases = {
      {"four columns", {"1", "12", "3", "Text"}, {1, 2, 1, 4}, {"1", "12", "3", "Text"}},
      {"columns after the fourth not read", {"1", "2", "3", "T", "extra"}, {1, 1, 1, 1, 5}, {"1", "2", "3", "T"}},
      {"NULL first column", {nullptr, "2", "3", "T"}, {0, 1, 1, 1}, {"", "2", "3", "T"}},
      {"NULL paragraph", {"1", "2", "3", nullptr}, {1, 1, 1, 0}, {"1", "2", "3", ""}},
      {"three columns", {"1", "2", "3"}, {1, 1, 1}, {"1", "2", "3", ""}},
      {"no columns", {}, {}, {"", "", "", ""}},
      {"zero byte inside cuts the value", {"1", "2", "3", with_zero}, {1, 1, 1, 5}, {"1", "2", "3", "ab"}},
      {"length counts, not a terminator", {"12345", "2", "3", "Text"}, {2, 1, 1, 2}, {"12", "2", "3", "Te"}},
      {"bytes kept as they are", {" 1 ", "x", "03", "\xE9t\xE9 "}, {3, 1, 2, 4}, {" 1 ", "x", "03", "\xE9t\xE9 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char*> row;
    for (const char* column : c.columns) row.push_back(const_cast<char*>(column));
    // Appends a null entry after the last column, so row.data() points at a real array even in the
    // case with no columns.
    row.push_back(nullptr);
    SourceRow got = read_source_row(row.data(), c.lengths.data(), static_cast<unsigned int>(c.columns.size()));
    EXPECT_EQ(got.chapter, c.expected.chapter);
    EXPECT_EQ(got.page_number, c.expected.page_number);
    EXPECT_EQ(got.paragraph_number, c.expected.paragraph_number);
    EXPECT_EQ(got.paragraph_text, c.expected.paragraph_text);
  }
}

}  // namespace
