// The device table and terminator lists as the stored rows spell them, written out on their
// own so that the tests compare the code's tables with fixed text, not with themselves.
#pragma once

#include "extraction/devices.h"

#include <array>
#include <string_view>

// One device as the stored format has it; `list` is 1 or 2, the terminator list it uses.
struct ExpectedDevice {
  // The key a device's value is stored under; "chararacterization" is the one key that differs
  // from its header word by more than case and underscores.
  std::string_view column_name;
  // The word looked for in an answer, followed by a colon or a star; only "Alitteration" is looked
  // for bare. Matching is case-sensitive, so "Parallel plot" in an answer never matches "Parallel
  // Plot".
  std::string_view header_word;
  // Printed before a value; it equals column_name except for characterization, which prints
  // correctly spelled.
  std::string_view print_label;
  // Bytes from the header's first letter to the value's first byte: header, colon and one skipped
  // byte, so "Order: x" gives 5 + 1 + 1 = 7. For "Alitteration" the skipped byte is the colon
  // itself (12 + 1 = 13), and parallelism's 132 starts its value 120 bytes after "Parallelism:".
  int value_offset;
  // 1 for the first 23 devices, order through aphorism, and 2 from diction on.
  int list;
};

// The stored format, misspellings included.
inline constexpr ExpectedDevice expected_devices[device_count] = {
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

// The terminators of the devices whose `list` is 1.
inline constexpr std::array<std::string_view, terminator_count> expected_list_1 = {
    "Order",     "Epigraph",  "Metaphor",     "Irony",    "Similies",        "Narration",     "Plot",
    "Foils",     "Dialogue",  "Prologue",     "Epilogue", "Allusion",        "Foreshadowing", "Figurative language",
    "Imagery",   "Chararacterization",        "Symbolism", "Alitteration",   "Anchronism",    "Bias",
    "Fallacy",   "Aphorism",  "Diction",      "Double Entendre",             "Epigram",       "Euphemism",
    "Hyperbole", "Idiom",     "Litotes",      "Malapropism",                 "Metonymy",      "Oxymoron",
    "Parable",   "Paradox",   "Parallelism",  "Parody",   "Personification", "Prose",         "Pun",
    "Rhetoric",  "Satire",    "Setting",      "Simile",   "Situational Irony", "Soliloquy",   "Synecdoche",
    "Theme",     "Tone",      "Verbal Irony", "Allegory", "Parallel plot",   "\\n",
};

// The terminators of the devices whose `list` is 2: list 1 with entry 16 spelled right.
inline constexpr std::array<std::string_view, terminator_count> expected_list_2 = [] {
  // Starting from a copy of list 1 makes the one assignment below the only difference between the
  // lists.
  std::array<std::string_view, terminator_count> list = expected_list_1;
  // Index 15 is the 16th entry, "Chararacterization" in list 1; with the right spelling,
  // "Characterization" in an answer ends values only for list-2 devices.
  list[15] = "Characterization";
  return list;
}();
