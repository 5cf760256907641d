// How much the values of one answer come to, and what happens to an answer whose values
// would be too large to hold.
#include "extraction/extraction.h"

#include "console/settings.h"
#include "console_capture.h"
#include "test_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// Checks that device_values_size, worked out from the located spans alone, equals the byte total
// of the values build_device_values really makes, so the size is known before any value exists.
// Worked: in the two-header case the first header of 21 bytes leaves 46 − 21 = 25 bytes after it
// and the second leaves 23 − 21 = 2, giving 27.
TEST(DeviceValuesSize, CountsEveryAppendBeforeAnyValueIsBuilt) {
  struct Case {
    std::string name;
    std::string answer;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {"empty answer", "", 0},
      {"two labelled lines", "Order: a\\nMetaphor: b\\n", 2},
      {"a header that ends no value copies the rest again",
       "Figurative Language: x Figurative Language: x ", 27},
      {"a star header counts three times", "Characterization*Characterization*", 48},
      {"a bold alitteration counts four times", "**Alitteration**: x", 16},
      {"a value to the end of the text", "Tone: aaaaaaaaaa", 10},
      // 23 * 400 * 401 / 2 - 21 * 400 bytes: each header copies everything after it.
      {"400 repeated headers that end nothing", repeated("Figurative Language: x ", 400), 1836200},
      // 3 * (17 * (300 * 301 / 2 - 1) - 18 * 299) bytes.
      {"300 repeated star headers", repeated("Characterization*", 300), 2286453},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ValueSpan> spans = locate_device_values(c.answer);
    EXPECT_EQ(device_values_size(spans), c.size);
    std::size_t built = 0;
    for (const std::string& value : build_device_values(c.answer, spans)) built += value.size();
    EXPECT_EQ(built, c.size);
  }
}

// Sums that pass the largest size_t clamp to it instead of wrapping. most is odd, so most/2 is
// (most − 1)/2 and two spans of it times 1 come to most − 1; a third span of 2 would pass most and
// gives most. most/4 is (most − 3)/4, so times 4 gives most − 3 exactly, while most/4 + 1 times 4
// lands one past most.
TEST(DeviceValuesSize, SaturatesInsteadOfWrappingAround) {
  const std::size_t most = static_cast<std::size_t>(-1);
  EXPECT_EQ(device_values_size({{0, 0, most / 2, 1}, {1, 0, most / 2, 1}}), most - 1);
  EXPECT_EQ(device_values_size({{0, 0, most / 2, 1}, {1, 0, most / 2, 1}, {2, 0, 2, 1}}), most);
  EXPECT_EQ(device_values_size({{0, 0, most / 4, 3}, {1, 0, most / 4, 3}}), most);
  EXPECT_EQ(device_values_size({{0, 0, most / 2, 4}}), most);
  EXPECT_EQ(device_values_size({{0, 0, most / 4 + 1, 4}}), most);
  EXPECT_EQ(device_values_size({{0, 0, most / 4, 4}}), most - 3);
}

// The store is pointed at an address where nothing listens, so any attempt to store
// shows as a second error line.
class ValueLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before and after, so the changed host reaches no other test.
    reset_settings();
    settings.mysql_hostname = "127.0.0.2";
  }
  void TearDown() override { reset_settings(); }
};

TEST_F(ValueLimitTest, ValuesOverTheLimitAreReportedAndNeitherPrintedNorStored) {
  // Everything after "Tone: " is one value of 64 MiB + 1 = 67108865 bytes, one over the
  // 67108864-byte limit in the message.
  const std::string answer = "Tone: " + std::string(64 * 1024 * 1024 + 1, 'a');
  ConsoleCapture capture;
  extract_device_labels("book", "3", "7", answer);
  EXPECT_EQ(capture.out.str(), "");
  EXPECT_EQ(capture.err.str(),
            "Row not stored in table \"book\" of database \"vesked_literature\" on 127.0.0.2: chapter 3, "
            "paragraph 7: its device values come to 67108865 bytes, over the limit of 67108864 bytes\n");
}

TEST_F(ValueLimitTest, ValuesAtTheLimitArePrintedAndStoredAsAlways) {
  const std::string value(64 * 1024 * 1024, 'a');
  ConsoleCapture capture;
  extract_device_labels("book", "3", "7", "Tone: " + value);
  // Compared with == inside EXPECT_TRUE so a failure prints only the byte count, not 64 MiB of
  // text.
  EXPECT_TRUE(capture.out.str() == "\ntone: " + value + "\n") << "printed " << capture.out.str().size() << " bytes";
  // rfind at position 0 is a prefix test: the error line begins with the connect failure, showing
  // that a store was attempted for values exactly at the limit.
  EXPECT_EQ(capture.err.str().rfind("Row not stored in table \"book\" of database \"vesked_literature\" on "
                                    "127.0.0.2: Can't connect",
                                    0),
            0u)
      << capture.err.str();
}

}  // namespace
