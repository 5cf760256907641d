#include "extraction/devices.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct ExpectedDevice {
  std::string_view column_name;
  std::string_view header_word;
  std::string_view print_label;
  int value_offset;
  int list;
};

// The stored format, misspellings included.
constexpr ExpectedDevice expected_devices[device_count] = {
    {"order", "Order", "order", 7, 1},
    {"parallel_plot", "Parallel Plot", "parallel_plot", 15, 1},
    {"epigraph", "Epigraph", "epigraph", 10, 1},
    {"metaphor", "Metaphor", "metaphor", 10, 1},
    {"irony", "Irony", "irony", 7, 1},
    {"similies", "Similies", "similies", 10, 1},
    {"narration", "Narration", "narration", 11, 1},
    {"plot", "Plot", "plot", 6, 1},
    {"foils", "Foils", "foils", 7, 1},
    {"dialogue", "Dialogue", "dialogue", 10, 1},
    {"prologue", "Prologue", "prologue", 10, 1},
    {"epilogue", "Epilogue", "epilogue", 10, 1},
    {"allusion", "Allusion", "allusion", 10, 1},
    {"foreshadowing", "Foreshadowing", "foreshadowing", 15, 1},
    {"figurative_language", "Figurative Language", "figurative_language", 21, 1},
    {"imagery", "Imagery", "imagery", 9, 1},
    {"chararacterization", "Characterization", "characterization", 18, 1},
    {"symbolism", "Symbolism", "symbolism", 11, 1},
    {"alitteration", "Alitteration", "alitteration", 13, 1},
    {"anchronism", "Anchronism", "anchronism", 12, 1},
    {"bias", "Bias", "bias", 6, 1},
    {"fallacy", "Fallacy", "fallacy", 9, 1},
    {"aphorism", "Aphorism", "aphorism", 10, 1},
    {"diction", "Diction", "diction", 9, 2},
    {"double_entendre", "Double Entendre", "double_entendre", 17, 2},
    {"epigram", "Epigram", "epigram", 9, 2},
    {"euphemism", "Euphemism", "euphemism", 11, 2},
    {"hyperbole", "Hyperbole", "hyperbole", 11, 2},
    {"idiom", "Idiom", "idiom", 7, 2},
    {"litotes", "Litotes", "litotes", 9, 2},
    {"malapropism", "Malapropism", "malapropism", 13, 2},
    {"metonymy", "Metonymy", "metonymy", 10, 2},
    {"oxymoron", "Oxymoron", "oxymoron", 10, 2},
    {"parable", "Parable", "parable", 9, 2},
    {"paradox", "Paradox", "paradox", 9, 2},
    {"parallelism", "Parallelism", "parallelism", 132, 2},
    {"parody", "Parody", "parody", 8, 2},
    {"personification", "Personification", "personification", 17, 2},
    {"prose", "Prose", "prose", 7, 2},
    {"pun", "Pun", "pun", 5, 2},
    {"rhetoric", "Rhetoric", "rhetoric", 10, 2},
    {"satire", "Satire", "satire", 8, 2},
    {"setting", "Setting", "setting", 9, 2},
    {"simile", "Simile", "simile", 8, 2},
    {"situational_irony", "Situational Irony", "situational_irony", 19, 2},
    {"soliloquy", "Soliloquy", "soliloquy", 11, 2},
    {"synecdoche", "Synecdoche", "synecdoche", 12, 2},
    {"theme", "Theme", "theme", 7, 2},
    {"tone", "Tone", "tone", 6, 2},
    {"verbal_irony", "Verbal Irony", "verbal_irony", 14, 2},
    {"allegory", "Allegory", "allegory", 10, 2},
};

constexpr std::string_view expected_list_1[terminator_count] = {
    "Order",     "Epigraph",  "Metaphor",     "Irony",    "Similies",        "Narration",     "Plot",
    "Foils",     "Dialogue",  "Prologue",     "Epilogue", "Allusion",        "Foreshadowing", "Figurative language",
    "Imagery",   "Chararacterization",        "Symbolism", "Alitteration",   "Anchronism",    "Bias",
    "Fallacy",   "Aphorism",  "Diction",      "Double Entendre",             "Epigram",       "Euphemism",
    "Hyperbole", "Idiom",     "Litotes",      "Malapropism",                 "Metonymy",      "Oxymoron",
    "Parable",   "Paradox",   "Parallelism",  "Parody",   "Personification", "Prose",         "Pun",
    "Rhetoric",  "Satire",    "Setting",      "Simile",   "Situational Irony", "Soliloquy",   "Synecdoche",
    "Theme",     "Tone",      "Verbal Irony", "Allegory", "Parallel plot",   "\\n",
};

TEST(DeviceTable, EveryEntryIsTheStoredOne) {
  for (int device = 0; device < device_count; ++device) {
    const ExpectedDevice& expected = expected_devices[device];
    const DeviceEntry& entry = device_table[device];
    SCOPED_TRACE("device " + std::to_string(device + 1) + " " + std::string(expected.column_name));
    EXPECT_EQ(entry.column_name, expected.column_name);
    EXPECT_EQ(entry.header_word, expected.header_word);
    EXPECT_EQ(entry.print_label, expected.print_label);
    EXPECT_EQ(entry.value_offset, expected.value_offset);
    EXPECT_EQ(entry.terminator_list, expected.list == 1 ? &terminator_list_1 : &terminator_list_2);
    if (expected.column_name == "alitteration") {
      EXPECT_EQ(colon_header(entry), "Alitteration");
      EXPECT_EQ(star_header(entry), "Alitteration");
    } else {
      EXPECT_EQ(colon_header(entry), std::string(expected.header_word) + ":");
      EXPECT_EQ(star_header(entry), std::string(expected.header_word) + "*");
      if (expected.column_name != "parallelism") {
        EXPECT_EQ(entry.value_offset, static_cast<int>(colon_header(entry).size()) + 1);
      }
    }
  }
}

TEST(DeviceTable, TerminatorListsDifferOnlyInEntry16) {
  for (int entry = 0; entry < terminator_count; ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry + 1));
    EXPECT_EQ(terminator_list_1[entry], expected_list_1[entry]);
    EXPECT_EQ(terminator_list_2[entry], entry == 15 ? std::string_view("Characterization") : expected_list_1[entry]);
  }
}

TEST(DeviceTable, CompanionColumnsAreChapterParagraphThenDevices) {
  EXPECT_EQ(vesked_table_columns[0], "chapter");
  EXPECT_EQ(vesked_table_columns[1], "paragraph");
  for (int device = 0; device < device_count; ++device) {
    EXPECT_EQ(vesked_table_columns[device + 2], expected_devices[device].column_name);
  }
  EXPECT_EQ(missing_value_text, "NULL");
}

}  // namespace
