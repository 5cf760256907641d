#include "extraction/extraction.h"

#include "console/console.h"
#include "store/store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// One text that can open a header, end a value, or both, such as "Order".
struct MarkerWord {
  std::string_view text;
  int device = -1;  // the device whose header word this is, or -1
  bool ends_list_1 = false;
  bool ends_list_2 = false;
};

// Every header and terminator starts with a capital letter or a backslash, so the
// first byte picks the few words worth comparing at a position.
using MarkerTable = std::array<std::vector<MarkerWord>, 256>;

MarkerWord& marker_word(MarkerTable& table, std::string_view text) {
  std::vector<MarkerWord>& words = table[static_cast<unsigned char>(text.front())];
  for (MarkerWord& word : words) {
    if (word.text == text) return word;
  }
  words.push_back(MarkerWord{text});
  return words.back();
}

MarkerTable build_marker_table() {
  MarkerTable table;
  for (int device = 0; device < device_count; ++device) {
    marker_word(table, device_table[device].header_word).device = device;
  }
  for (std::string_view entry : terminator_list_1) marker_word(table, entry).ends_list_1 = true;
  for (std::string_view entry : terminator_list_2) marker_word(table, entry).ends_list_2 = true;
  return table;
}

// Built on first use so that it never depends on the order of static initialisation.
const MarkerTable& marker_table() {
  static const MarkerTable table = build_marker_table();
  return table;
}

// A header found at `position`, and how many of the 203 tests there matched it.
struct HeaderMatch {
  std::size_t position;
  int device;
  int times;
};

// How many of the 203 tests match one found header of a device: a colon header only in
// pass 1, a star header in passes 2 to 4 (pass 4 skips device 1), and the bare header of
// alitteration, which has neither mark, in all four.
struct HeaderShape {
  bool bare;
  int star_times;
};

std::array<HeaderShape, device_count> build_header_shapes() {
  std::array<HeaderShape, device_count> shapes{};
  for (int device = 0; device < device_count; ++device) {
    shapes[device].bare = colon_header(device_table[device]) == star_header(device_table[device]);
    shapes[device].star_times = device == 0 ? 2 : 3;
  }
  return shapes;
}

const std::array<HeaderShape, device_count>& header_shapes() {
  static const std::array<HeaderShape, device_count> shapes = build_header_shapes();
  return shapes;
}

}  // namespace

DeviceValues find_device_values(const std::string& answer_text) {
  const std::string_view text = answer_text;
  const std::size_t size = text.size();
  const MarkerTable& table = marker_table();
  const std::array<HeaderShape, device_count>& shapes = header_shapes();

  // One walk finds every header and every terminator start; a value then runs from its
  // start to the first terminator start of its list at or after it, found by search.
  std::vector<HeaderMatch> headers;
  std::vector<std::size_t> ends_1;
  std::vector<std::size_t> ends_2;
  for (std::size_t position = 0; position < size; ++position) {
    const std::vector<MarkerWord>& words = table[static_cast<unsigned char>(text[position])];
    if (words.empty()) continue;
    const std::size_t left = size - position;
    bool end_1 = false;
    bool end_2 = false;
    for (const MarkerWord& word : words) {
      if (word.text.size() > left || std::memcmp(text.data() + position, word.text.data(), word.text.size()) != 0) {
        continue;
      }
      end_1 = end_1 || word.ends_list_1;
      end_2 = end_2 || word.ends_list_2;
      if (word.device < 0) continue;
      const HeaderShape& shape = shapes[word.device];
      int times = 0;
      if (shape.bare) {
        times = 4;
      } else if (word.text.size() < left) {
        const char mark = text[position + word.text.size()];
        if (mark == ':') times = 1;
        if (mark == '*') times = shape.star_times;
      }
      if (times > 0) headers.push_back(HeaderMatch{position, word.device, times});
    }
    if (end_1) ends_1.push_back(position);
    if (end_2) ends_2.push_back(position);
  }

  DeviceValues values;
  for (const HeaderMatch& header : headers) {
    const DeviceEntry& device = device_table[header.device];
    const std::size_t start = header.position + static_cast<std::size_t>(device.value_offset);
    if (start >= size) continue;
    const std::vector<std::size_t>& ends = device.terminator_list == &terminator_list_1 ? ends_1 : ends_2;
    auto next_end = std::lower_bound(ends.begin(), ends.end(), start);
    const std::size_t stop = next_end == ends.end() ? size : *next_end;
    const std::string_view value = text.substr(start, stop - start);
    for (int time = 0; time < header.times; ++time) values[header.device].append(value);
  }
  return values;
}

void print_found_values(DeviceValues& values) {
  write_line("");
  for (int device = 0; device < device_count; ++device) {
    if (values[device].empty()) {
      values[device] = missing_value_text;
      continue;
    }
    std::string line(device_table[device].print_label);
    line += ": ";
    line += values[device];
    write_line(line);
  }
}

void extract_device_labels(std::string table_name, std::string chapter, std::string paragraph_number,
                           std::string answer_text) {
  DeviceValues values = find_device_values(answer_text);
  print_found_values(values);
  create_vesked_table(table_name);
  insert_vesked_row(table_name, chapter, paragraph_number, values);
}
