/*
 * Tests find_device_values, which splits an answer text into one string per device, in three ways:
 * hand-traced answers with their exact values, a plain re-implementation of the header passes
 * compared with it on fixed and random texts, and the output of print_found_values. The
 * re-implementation and the worked cases read only the fixed copy in expected_devices.h, never the
 * code's own table. Every comparison covers all devices, so a value that should stay empty is
 * checked as well. Each compared text also checks that device_values_size of locate_device_values
 * equals the total size of the built values.
 */
#include "extraction/extraction.h"

#include "console_capture.h"
#include "expected_devices.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// In the answers below "\\n" is the escaped line break, backslash and n.
struct WorkedCase {
  std::string name;
  std::string answer;
  std::map<std::string, std::string> values;  // by column name; every other device stays empty
};

// Filler for the parallelism cases, whose value starts 132 bytes past the header's first letter:
// 13 header bytes plus 119 letters puts "X" at byte 132.
std::string letters(std::size_t count, char letter) { return std::string(count, letter); }

// Traced example: "**Metaphor**: x" matches "Metaphor*" at byte 2, and the offset of 10 lands on
// byte 12, so ": x" is read up to the escaped line break once in each of passes 2 to 4.
std::vector<WorkedCase> worked_cases() {
  // More traces: "Order:abc" loses the "a" because the offset assumes a blank; "Order: Order: x"
  // gives only "x" because the first value starts on the terminator "Order"; "Tone:\\nTheme" skips
  // the backslash and keeps "n", which begins no terminator; headers match inside words, so
  // "SubPlot:" fills plot.
  return {
      {"two labelled lines", "Order: a\\nMetaphor: b\\n", {{"order", "a"}, {"metaphor", "b"}}},
      {"empty answer", "", {}},
      {"one header twice appends", "Order: a\\nOrder: b\\n", {{"order", "ab"}}},
      {"characterization column", "Characterization: x\\n", {{"chararacterization", "x"}}},
      {"appends in header order", "Theme: x\\nTone: y\\nOrder: z\\nTheme: w\\n",
       {{"order", "z"}, {"theme", "xw"}, {"tone", "y"}}},
      {"positions before passes", "Order: a\\n**Order**: b\\nOrder: c\\n", {{"order", "a: b: bc"}}},
      {"bold header three times", "**Metaphor**: x\\n", {{"metaphor", ": x: x: x"}}},
      {"bold order twice", "**Order**: x\\n", {{"order", ": x: x"}}},
      {"bold colon inside stars", "**Metaphor:** x\\n", {{"metaphor", "* x"}}},
      {"no blank after colon", "Order:abc\\n", {{"order", "bc"}}},
      {"alitteration four times", "Alitteration: x\\n", {{"alitteration", " x x x x"}}},
      {"bold alitteration four times", "**Alitteration**: x\\n", {{"alitteration", "*: x*: x*: x*: x"}}},
      {"situational irony", "Situational Irony: x\\n", {{"situational_irony", "x"}, {"irony", "x"}}},
      {"verbal irony", "Verbal Irony: x\\n", {{"verbal_irony", "x"}, {"irony", "x"}}},
      {"irony then situational irony", "Irony: a\\nSituational Irony: b\\n",
       {{"irony", "ab"}, {"situational_irony", "b"}}},
      {"bold parallel plot", "**Parallel Plot**: x\\n", {{"parallel_plot", ": x: x: x"}, {"plot", ": x: x: x"}}},
      {"header inside a word", "SubPlot: x\\n", {{"plot", "x"}}},
      {"header inside copied text", "Order: a Figurative Language: b",
       {{"order", "a Figurative Language: b"}, {"figurative_language", "b"}}},
      {"lower-case header", "order: x\\n", {}},
      {"header right after header", "Order: Order: x\\n", {{"order", "x"}}},
      {"value ends before Plot", "Theme: Plotting revenge\\n", {}},
      {"backslash skipped", "Tone:\\nTheme: x\\n", {{"tone", "n"}, {"theme", "x"}}},
      {"value runs to the end", "Tone: x", {{"tone", "x"}}},
      {"satire", "Satire: x", {{"satire", "x"}}},
      {"text ends with the skipped blank", "Tone: ", {}},
      {"text ends with the header", "Tone:", {}},
      {"parallelism 132 after its P", "Parallelism: " + letters(119, 'a') + "XYZ\\n", {{"parallelism", "XYZ"}}},
      {"parallelism one letter fewer", "Parallelism: " + letters(118, 'a') + "XYZ\\n", {{"parallelism", "YZ"}}},
      {"parallelism short", "Parallelism: short\\n", {}},
      {"parallelism 120 after header", "Parallelism:" + letters(120, 'a'), {}},
      {"parallelism 121 after header", "Parallelism:" + letters(121, 'a'), {{"parallelism", "a"}}},
      {"found NULL", "Order: NULL\\n", {{"order", "NULL"}}},
      {"lower-case second word", "Parallel plot: x Figurative language: y", {}},
      {"dictionary spelling", "Anachronism: x", {}},
      {"table spelling", "Anchronism: x", {{"anchronism", "x"}}},
      {"inner irony header", "Situational Irony: x", {{"situational_irony", "x"}, {"irony", "x"}}},
      {"inner plot header", "Parallel Plot: x", {{"parallel_plot", "x"}, {"plot", "x"}}},
      {"plain order", "Order: x", {{"order", "x"}}},
      {"bold order", "**Order**: x", {{"order", ": x: x"}}},
      {"alitteration without line end", "Alitteration: x", {{"alitteration", " x x x x"}}},
      {"bold alitteration without line end", "**Alitteration**: x", {{"alitteration", "*: x*: x*: x*: x"}}},
      {"terminator inside a word", "Metaphor: The Punishment fits", {{"metaphor", "The "}}},
      {"Plotting ends a value", "Metaphor: a Plotting", {{"metaphor", "a "}}},
      {"Tones ends a value", "Metaphor: a Tones", {{"metaphor", "a "}}},
      {"Ordering ends a value", "Metaphor: a Ordering", {{"metaphor", "a "}}},
      {"punishment ends no value", "Metaphor: a punishment", {{"metaphor", "a punishment"}}},
      {"value begins with a terminator", "Theme: Themes of loss", {}},
      {"list 1 lacks Characterization", "Aphorism: x Characterization: y",
       {{"aphorism", "x Characterization: y"}, {"chararacterization", "y"}}},
      {"list 2 has Characterization", "Diction: x Characterization: y",
       {{"diction", "x "}, {"chararacterization", "y"}}},
      {"Parallel Plot ends before Plot", "Order: x Parallel Plot: y",
       {{"order", "x Parallel "}, {"parallel_plot", "y"}, {"plot", "y"}}},
      {"Figurative Language ends nothing", "Order: x Figurative Language: y",
       {{"order", "x Figurative Language: y"}, {"figurative_language", "y"}}},
      {"Irony ends a value", "Order: x Irony: y", {{"order", "x "}, {"irony", "y"}}},
      {"Situational Irony ends a value", "Order: x Situational Irony: y",
       {{"order", "x "}, {"situational_irony", "y"}, {"irony", "y"}}},
      {"escaped line break ends a value", "Order: x\\nTone: y", {{"order", "x"}, {"tone", "y"}}},
      {"line-break character ends nothing", "Order: x\ny", {{"order", "x\ny"}}},
      {"letter n ends nothing", "Order: xny", {{"order", "xny"}}},
      {"escaped quote kept", "Order: say \\\"hi\\\"\\n", {{"order", "say \\\"hi\\\""}}},
      {"bytes kept as given", std::string("Order: \xC3\xA9\0z\\n", 13), {{"order", std::string("\xC3\xA9\0z", 4)}}},
      {"text ends inside a terminator", "Order: x Orde", {{"order", "x Orde"}}},
      {"text ends inside a bold header", "Metaphor: y **Metaph", {{"metaphor", "y **Metaph"}}},
      {"text ends with a star header", "Tone: z Situational Irony*", {{"tone", "z "}}},
      {"text ends inside the bare header", "Alitteration: a Alitteratio",
       {{"alitteration", " a Alitteratio a Alitteratio a Alitteratio a Alitteratio"}}},
      {"text ends inside Plot", "Order: x Parallel Plo", {{"order", "x Parallel Plo"}}},
  };
}

// Maps a column name from a worked case to its device index; an unknown name fails the test and
// falls back to 0 so the remaining checks still run.
int device_index(const std::string& column_name) {
  for (int device = 0; device < device_count; ++device) {
    if (expected_devices[device].column_name == column_name) return device;
  }
  ADD_FAILURE() << "no device column " << column_name;
  return 0;
}

TEST(FindDeviceValues, WorkedCases) {
  for (const WorkedCase& worked : worked_cases()) {
    SCOPED_TRACE(worked.name);
    DeviceValues expected;
    for (const auto& [column, value] : worked.values) expected[device_index(column)] = value;
    const DeviceValues found = find_device_values(worked.answer);
    for (int device = 0; device < device_count; ++device) {
      // Every device is compared, not only those named in the case, so a stray value anywhere
      // fails it.
      EXPECT_EQ(found[device], expected[device]) << "device " << expected_devices[device].column_name;
    }
  }
}

// The header passes written out plainly from the fixed copy of the table: 203 tests at every
// position, a byte-by-byte value scan for each match. Slow, and the yardstick for the fast walk;
// it reads nothing of the code's own table, so a wrong entry there shows as a difference.
DeviceValues literal_device_values(const std::string& text) {
  // Pass 1 forms; "Alitteration" gets no colon, so the same bare form serves all four passes and
  // its value is read four times.
  static const std::vector<std::string> colon_forms = [] {
    std::vector<std::string> forms;
    for (const ExpectedDevice& device : expected_devices) {
      forms.push_back(std::string(device.header_word) + (device.column_name == "alitteration" ? "" : ":"));
    }
    return forms;
  }();
  static const std::vector<std::string> star_forms = [] {
    std::vector<std::string> forms;
    for (const ExpectedDevice& device : expected_devices) {
      forms.push_back(std::string(device.header_word) + (device.column_name == "alitteration" ? "" : "*"));
    }
    return forms;
  }();
  const std::string_view whole = text;
  // True when `form` fits in what is left of the text and matches there; the size test comes
  // first, so a form that would run past the end, such as "Orde" ending a text, never matches.
  auto begins_at = [&](std::size_t position, std::string_view form) {
    return whole.size() - position >= form.size() && whole.substr(position, form.size()) == form;
  };
  DeviceValues values;
  // Position is the outer loop, so every pass at one byte appends before the next byte's: "Order:
  // a\\n**Order**: b\\nOrder: c\\n" gives "a", then ": b" twice, then "c".
  for (std::size_t position = 0; position < text.size(); ++position) {
    for (int pass = 1; pass <= 4; ++pass) {
      // Pass 4 starts at device 1, so "order" alone is read twice, not three times, from a star
      // header.
      for (int device = pass == 4 ? 1 : 0; device < device_count; ++device) {
        const ExpectedDevice& expected = expected_devices[device];
        if (!begins_at(position, pass == 1 ? colon_forms[device] : star_forms[device])) continue;
        const auto& terminators = expected.list == 1 ? expected_list_1 : expected_list_2;
        // Scanning starts value_offset bytes past the header's first letter and stops at the first
        // byte where any terminator of the device's list begins; a value that would start past the
        // text's end stays empty.
        for (std::size_t scan = position + expected.value_offset; scan < text.size(); ++scan) {
          bool ends = false;
          // Terminators match as plain prefixes with no word boundary, so "Punishment" stops a
          // value at "Pun", while a lower-case "punishment" does not.
          for (std::string_view terminator : terminators) ends = ends || begins_at(scan, terminator);
          if (ends) break;
          values[device] += text[scan];
        }
      }
    }
  }
  return values;
}

void expect_literal_values(const std::string& text) {
  SCOPED_TRACE("answer: " + text);
  const DeviceValues expected = literal_device_values(text);
  const DeviceValues found = find_device_values(text);
  std::size_t expected_size = 0;
  for (int device = 0; device < device_count; ++device) {
    ASSERT_EQ(found[device], expected[device]) << "device " << expected_devices[device].column_name;
    expected_size += expected[device].size();
  }
  // The size is known before the values are built, and must be theirs.
  ASSERT_EQ(device_values_size(locate_device_values(text)), expected_size);
}

TEST(FindDeviceValues, AgreesWithTheLiteralPassesOnMixedTexts) {
  // Texts that end inside a header or a terminator, where a scan may run past the end.
  for (const std::string text : {"Order: x Orde", "Metaphor: y **Metaph", "Tone: z Situational Irony*",
                                 "Alitteration: a Alitteratio", "Order: x Parallel Plo", "Orde", "**Metaph",
                                 "Situational Irony*", "Parallel Plo", "Alitteratio"}) {
    expect_literal_values(text);
    // An ASSERT failure inside the helper returns only from the helper, so the loop checks for it
    // and stops at the first failing text.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The pieces mix markup, both kinds of line break, the lower-case terminator spellings, headers
  // cut short and a 60-letter run that lets parallelism's far offset land inside a text; every
  // header word is added after.
  std::vector<std::string> pieces = {"**", "*", ":", ": ", " ", "\\n", "\\", "\n", "n", "x", "ab", "\xC3\x89",
                                     "Parallel plot", "Figurative language", "Chararacterization", "Sub",
                                     "Orde", "**Metaph", "Situational Irony*", "Parallel Plo", "Alitteratio",
                                     letters(60, 'a')};
  for (const ExpectedDevice& device : expected_devices) pieces.emplace_back(device.header_word);
  // A fixed seed draws the same 1500 texts on every run, so a failure repeats; each text joins 0
  // to 60 pieces, the empty text included.
  std::mt19937 random(20240607);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 60);
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    for (int piece = length(random); piece > 0; --piece) text += pieces[pick(random)];
    expect_literal_values(text);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

struct PrintCase {
  std::string name;
  std::string answer;
  std::string printed;
};

TEST(PrintFoundValues, PrintsFoundValuesInDeviceOrderAndFillsTheRest) {
  const PrintCase cases[] = {
      {"two values", "Order: a\\nMetaphor: b\\n", "\norder: a\nmetaphor: b\n"},
      {"nothing found", "", "\n"},
      {"label differs from column", "Characterization: x\\n", "\ncharacterization: x\n"},
      {"device order, not answer order", "Theme: x\\nTone: y\\nOrder: z\\nTheme: w\\n",
       "\norder: z\ntheme: xw\ntone: y\n"},
      {"found NULL printed", "Order: NULL\\n", "\norder: NULL\n"},
      {"blank value printed", "Tone:  ", "\ntone:  \n"},
  };
  for (const PrintCase& print_case : cases) {
    SCOPED_TRACE(print_case.name);
    DeviceValues values = find_device_values(print_case.answer);
    // print_found_values changes the values it is given, so the values as found are kept to check
    // what it left in place.
    const DeviceValues found = values;
    ConsoleCapture capture;
    print_found_values(values);
    // Output is a blank line, then "label: value" for each non-empty device in device order, so
    // theme prints after order though it came first in the answer; a blank value such as the one
    // from "Tone:  " still prints.
    EXPECT_EQ(capture.out.str(), print_case.printed);
    EXPECT_EQ(capture.err.str(), "");
    for (int device = 0; device < device_count; ++device) {
      // Empty devices come back holding missing_value_text; found values, a found "NULL" or a
      // blank among them, stay as they were.
      EXPECT_EQ(values[device], found[device].empty() ? std::string(missing_value_text) : found[device]);
    }
  }
}

}  // namespace
