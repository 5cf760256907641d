/*
 * Holds the fixed tables of literary devices: two terminator lists, one row per device, and the
 * column names of the vesked table. Both terminator lists come from one constexpr builder and
 * differ only in their sixteenth entry. Each device row names its terminator list by pointer.
 * vesked_table_columns puts chapter and paragraph first and then each device's first key in table
 * order. colon_header and star_header build a device's header text from its header word, and leave
 * the one bare header word without a suffix.
 */
#include "extraction/devices.h"

namespace {

// Both lists share every entry but the sixteenth.
constexpr TerminatorList make_terminator_list(std::string_view entry_16) {
  return TerminatorList{
      "Order",           "Epigraph",     "Metaphor",      "Irony",     "Similies",        "Narration",
      "Plot",            "Foils",        "Dialogue",      "Prologue",  "Epilogue",        "Allusion",
      "Foreshadowing",   "Figurative language", "Imagery", entry_16,   "Symbolism",       "Alitteration",
      "Anchronism",      "Bias",         "Fallacy",       "Aphorism",  "Diction",         "Double Entendre",
      "Epigram",         "Euphemism",    "Hyperbole",     "Idiom",     "Litotes",         "Malapropism",
      "Metonymy",        "Oxymoron",     "Parable",       "Paradox",   "Parallelism",     "Parody",
      "Personification", "Prose",        "Pun",           "Rhetoric",  "Satire",          "Setting",
      "Simile",          "Situational Irony", "Soliloquy", "Synecdoche", "Theme",         "Tone",
      "Verbal Irony",    "Allegory",     "Parallel plot", "\\n",
  };
}

// The one device whose header has neither colon nor star.
constexpr std::string_view bare_header_word = "Alitteration";

}  // namespace

// The first list has "Chararacterization" as its sixteenth entry, and the second list
// "Characterization".
const TerminatorList terminator_list_1 = make_terminator_list("Chararacterization");
const TerminatorList terminator_list_2 = make_terminator_list("Characterization");

// The number in each row is the header word's length plus one for the colon plus one, for example
// "Order" 5 + 1 + 1 = 7 and "Figurative Language" 19 + 1 + 1 = 21. The bare "Alitteration" gets 12
// + 1, since it has no colon. Rows from order to aphorism point at the first list and rows from
// diction to allegory at the second. The chararacterization row's third key, "characterization",
// differs from its first.
const std::array<DeviceEntry, device_count> device_table{{
    {"order", "Order", "order", 7, &terminator_list_1},
    {"parallel_plot", "Parallel Plot", "parallel_plot", 15, &terminator_list_1},
    {"epigraph", "Epigraph", "epigraph", 10, &terminator_list_1},
    {"metaphor", "Metaphor", "metaphor", 10, &terminator_list_1},
    {"irony", "Irony", "irony", 7, &terminator_list_1},
    {"similies", "Similies", "similies", 10, &terminator_list_1},
    {"narration", "Narration", "narration", 11, &terminator_list_1},
    {"plot", "Plot", "plot", 6, &terminator_list_1},
    {"foils", "Foils", "foils", 7, &terminator_list_1},
    {"dialogue", "Dialogue", "dialogue", 10, &terminator_list_1},
    {"prologue", "Prologue", "prologue", 10, &terminator_list_1},
    {"epilogue", "Epilogue", "epilogue", 10, &terminator_list_1},
    {"allusion", "Allusion", "allusion", 10, &terminator_list_1},
    {"foreshadowing", "Foreshadowing", "foreshadowing", 15, &terminator_list_1},
    {"figurative_language", "Figurative Language", "figurative_language", 21, &terminator_list_1},
    {"imagery", "Imagery", "imagery", 9, &terminator_list_1},
    {"chararacterization", "Characterization", "characterization", 18, &terminator_list_1},
    {"symbolism", "Symbolism", "symbolism", 11, &terminator_list_1},
    {"alitteration", bare_header_word, "alitteration", 13, &terminator_list_1},
    {"anchronism", "Anchronism", "anchronism", 12, &terminator_list_1},
    {"bias", "Bias", "bias", 6, &terminator_list_1},
    {"fallacy", "Fallacy", "fallacy", 9, &terminator_list_1},
    {"aphorism", "Aphorism", "aphorism", 10, &terminator_list_1},
    {"diction", "Diction", "diction", 9, &terminator_list_2},
    {"double_entendre", "Double Entendre", "double_entendre", 17, &terminator_list_2},
    {"epigram", "Epigram", "epigram", 9, &terminator_list_2},
    {"euphemism", "Euphemism", "euphemism", 11, &terminator_list_2},
    {"hyperbole", "Hyperbole", "hyperbole", 11, &terminator_list_2},
    {"idiom", "Idiom", "idiom", 7, &terminator_list_2},
    {"litotes", "Litotes", "litotes", 9, &terminator_list_2},
    {"malapropism", "Malapropism", "malapropism", 13, &terminator_list_2},
    {"metonymy", "Metonymy", "metonymy", 10, &terminator_list_2},
    {"oxymoron", "Oxymoron", "oxymoron", 10, &terminator_list_2},
    {"parable", "Parable", "parable", 9, &terminator_list_2},
    {"paradox", "Paradox", "paradox", 9, &terminator_list_2},
    // Skips 120 characters after the header, not one: the stored rows were cut this way.
    {"parallelism", "Parallelism", "parallelism", 132, &terminator_list_2},
    {"parody", "Parody", "parody", 8, &terminator_list_2},
    {"personification", "Personification", "personification", 17, &terminator_list_2},
    {"prose", "Prose", "prose", 7, &terminator_list_2},
    {"pun", "Pun", "pun", 5, &terminator_list_2},
    {"rhetoric", "Rhetoric", "rhetoric", 10, &terminator_list_2},
    {"satire", "Satire", "satire", 8, &terminator_list_2},
    {"setting", "Setting", "setting", 9, &terminator_list_2},
    {"simile", "Simile", "simile", 8, &terminator_list_2},
    {"situational_irony", "Situational Irony", "situational_irony", 19, &terminator_list_2},
    {"soliloquy", "Soliloquy", "soliloquy", 11, &terminator_list_2},
    {"synecdoche", "Synecdoche", "synecdoche", 12, &terminator_list_2},
    {"theme", "Theme", "theme", 7, &terminator_list_2},
    {"tone", "Tone", "tone", 6, &terminator_list_2},
    {"verbal_irony", "Verbal Irony", "verbal_irony", 14, &terminator_list_2},
    {"allegory", "Allegory", "allegory", 10, &terminator_list_2},
}};

// Column i + 2 holds the first key of device_table row i, so the column order has to change along
// with any change to the table order.
const std::array<std::string_view, device_count + 2> vesked_table_columns{
    "chapter",         "paragraph",       "order",
    "parallel_plot",   "epigraph",        "metaphor",
    "irony",           "similies",        "narration",
    "plot",            "foils",           "dialogue",
    "prologue",        "epilogue",        "allusion",
    "foreshadowing",   "figurative_language", "imagery",
    "chararacterization", "symbolism",    "alitteration",
    "anchronism",      "bias",            "fallacy",
    "aphorism",        "diction",         "double_entendre",
    "epigram",         "euphemism",       "hyperbole",
    "idiom",           "litotes",         "malapropism",
    "metonymy",        "oxymoron",        "parable",
    "paradox",         "parallelism",     "parody",
    "personification", "prose",           "pun",
    "rhetoric",        "satire",          "setting",
    "simile",          "situational_irony", "soliloquy",
    "synecdoche",      "theme",           "tone",
    "verbal_irony",    "allegory",
};

// Compares contents, not pointers: "Metaphor" gives "Metaphor:", while the bare header word gives
// just "Alitteration".
std::string colon_header(const DeviceEntry& device) {
  if (device.header_word == bare_header_word) return std::string(device.header_word);
  return std::string(device.header_word) + ":";
}

// "Metaphor" gives "Metaphor*", text that also occurs inside a bold header such as
// "**Metaphor**:".
std::string star_header(const DeviceEntry& device) {
  if (device.header_word == bare_header_word) return std::string(device.header_word);
  return std::string(device.header_word) + "*";
}
