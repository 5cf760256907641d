/*
 * Checks the code's device table, both terminator lists and the companion column list field by
 * field against the fixed copy in expected_devices.h, so a change to any stored spelling, offset
 * or list choice fails here. Device and entry numbers in the traces count from 1.
 */
#include "extraction/devices.h"

#include "expected_devices.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(DeviceTable, EveryEntryIsTheStoredOne) {
  for (int device = 0; device < device_count; ++device) {
    const ExpectedDevice& expected = expected_devices[device];
    const DeviceEntry& entry = device_table[device];
    SCOPED_TRACE("device " + std::to_string(device + 1) + " " + std::string(expected.column_name));
    EXPECT_EQ(entry.column_name, expected.column_name);
    EXPECT_EQ(entry.header_word, expected.header_word);
    EXPECT_EQ(entry.print_label, expected.print_label);
    EXPECT_EQ(entry.value_offset, expected.value_offset);
    // Compared by address: each device must point at one of the two shared lists, not at an equal
    // copy.
    EXPECT_EQ(entry.terminator_list, expected.list == 1 ? &terminator_list_1 : &terminator_list_2);
    if (expected.column_name == "alitteration") {
      EXPECT_EQ(colon_header(entry), "Alitteration");
      EXPECT_EQ(star_header(entry), "Alitteration");
    } else {
      EXPECT_EQ(colon_header(entry), std::string(expected.header_word) + ":");
      EXPECT_EQ(star_header(entry), std::string(expected.header_word) + "*");
      if (expected.column_name != "parallelism") {
        // The value starts one byte past the colon, e.g. "Order:" is 6 bytes so the offset is 7;
        // parallelism's 132 is the one exception.
        EXPECT_EQ(entry.value_offset, static_cast<int>(colon_header(entry).size()) + 1);
      }
    }
  }
}

TEST(DeviceTable, TerminatorListsDifferOnlyInEntry16) {
  for (int entry = 0; entry < terminator_count; ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry + 1));
    EXPECT_EQ(terminator_list_1[entry], expected_list_1[entry]);
    EXPECT_EQ(terminator_list_2[entry], expected_list_2[entry]);
  }
}

TEST(DeviceTable, CompanionColumnsAreChapterParagraphThenDevices) {
  EXPECT_EQ(vesked_table_columns[0], "chapter");
  EXPECT_EQ(vesked_table_columns[1], "paragraph");
  for (int device = 0; device < device_count; ++device) {
    // Device i is column i + 2, after chapter and paragraph.
    EXPECT_EQ(vesked_table_columns[device + 2], expected_devices[device].column_name);
  }
  EXPECT_EQ(missing_value_text, "NULL");
}

}  // namespace
