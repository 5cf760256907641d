/*
 * Checks normalise_table_name as a byte-by-byte mapping through a table of named cases, a sweep
 * over all 256 byte values, and pairs of spellings that must meet. Each case also requires the
 * result to keep the input's length and to stay unchanged when normalised a second time.
 */
#include "store/store.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string name;
  std::string table_name;
  std::string normalised;
};

TEST(NormaliseTableName, Cases) {
  // Only the blank and the five bytes 0x09 to 0x0D count as white space, and only A to Z are
  // lowered; every other byte, including zero and those from 0x80 up, must pass through untouched.
  const NameCase cases[] = {
      {"empty", "", ""},
      {"already normal", "old_tales_2", "old_tales_2"},
      {"six white-space bytes", std::string(" \t\n\v\f\r"), "______"},
      {"neighbours of white space", std::string("\x08\x0E\x1F\x7F\x85\xA0"), std::string("\x08\x0E\x1F\x7F\x85\xA0")},
      {"white space at both ends", " old tales\t", "_old_tales_"},
      {"three blanks and an underscore", "a   b_c", "a___b_c"},
      {"capitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      {"bytes around the capitals", "@[`{az", "@[`{az"},
      {"blank and capitals", "Old Tales", "old_tales"},
      {"accented capital in UTF-8", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {"high bytes only", "\x80\xC3\x89\xFF", "\x80\xC3\x89\xFF"},
      {"zero byte kept", std::string("a\0B", 3), std::string("a\0b", 3)},
  };
  for (const NameCase& name_case : cases) {
    SCOPED_TRACE(name_case.name);
    const std::string normalised = normalise_table_name(name_case.table_name);
    EXPECT_EQ(normalised, name_case.normalised);
    EXPECT_EQ(normalised.size(), name_case.table_name.size());
    EXPECT_EQ(normalise_table_name(normalised), normalised);
  }
}

TEST(NormaliseTableName, EveryByteMapsOnItsOwn) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    // These are the same six bytes as the "six white-space bytes" case: space, tab, line feed,
    // vertical tab, form feed and carriage return.
    const bool white = value == ' ' || (value >= 0x09 && value <= 0x0D);
    // Adding 32 lowers an ASCII capital, e.g. 'A' (65) gives 'a' (97).
    const char expected = white ? '_' : (value >= 'A' && value <= 'Z') ? static_cast<char>(value + 32) : byte;
    // Three copies of the byte show that the mapping holds at the start, middle and end of a name.
    EXPECT_EQ(normalise_table_name(std::string(3, byte)), std::string(3, expected)) << "byte " << value;
  }
}

TEST(NormaliseTableName, KindsOfWhiteSpaceAndCaseGiveOneName) {
  EXPECT_EQ(normalise_table_name("Old Tales"), normalise_table_name("old\ttales"));
  EXPECT_EQ(normalise_table_name("OLD_TALES"), normalise_table_name("old\rTales"));
}

}  // namespace
