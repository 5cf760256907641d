#include "extraction/extraction.h"

#include "console/console.h"
#include "store/store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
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

std::vector<ValueSpan> locate_device_values(std::string_view text) {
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

  std::vector<ValueSpan> spans;
  spans.reserve(headers.size());
  for (const HeaderMatch& header : headers) {
    const DeviceEntry& device = device_table[header.device];
    const std::size_t start = header.position + static_cast<std::size_t>(device.value_offset);
    if (start >= size) continue;
    const std::vector<std::size_t>& ends = device.terminator_list == &terminator_list_1 ? ends_1 : ends_2;
    auto next_end = std::lower_bound(ends.begin(), ends.end(), start);
    const std::size_t stop = next_end == ends.end() ? size : *next_end;
    if (stop > start) spans.push_back(ValueSpan{header.device, start, stop - start, header.times});
  }
  return spans;
}

std::size_t device_values_size(const std::vector<ValueSpan>& spans) {
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  std::size_t total = 0;
  for (const ValueSpan& span : spans) {
    // Spans from an answer stay far below this, but the promise holds for any span given.
    const std::size_t times = static_cast<std::size_t>(span.times);
    if (times != 0 && span.length > most / times) return most;
    const std::size_t bytes = span.length * times;
    if (bytes > most - total) return most;
    total += bytes;
  }
  return total;
}

DeviceValues build_device_values(std::string_view answer_text, const std::vector<ValueSpan>& spans) {
  // Each value is allocated once at its final size, so no value is ever held twice while it grows.
  std::array<std::size_t, device_count> sizes{};
  for (const ValueSpan& span : spans) sizes[span.device] += span.length * static_cast<std::size_t>(span.times);
  DeviceValues values;
  for (int device = 0; device < device_count; ++device) values[device].reserve(sizes[device]);
  for (const ValueSpan& span : spans) {
    const std::string_view value = answer_text.substr(span.start, span.length);
    for (int time = 0; time < span.times; ++time) values[span.device].append(value);
  }
  return values;
}

DeviceValues find_device_values(const std::string& answer_text) {
  return build_device_values(answer_text, locate_device_values(answer_text));
}

void print_found_values(DeviceValues& values) {
  write_line("");
  for (int device = 0; device < device_count; ++device) {
    if (values[device].empty()) {
      values[device] = missing_value_text;
      continue;
    }
    write_labelled_line(device_table[device].print_label, values[device]);
  }
}

void extract_device_labels(std::string table_name, std::string chapter, std::string paragraph_number,
                           std::string answer_text) {
  const std::vector<ValueSpan> spans = locate_device_values(answer_text);
  const std::size_t total = device_values_size(spans);
  if (total > max_device_values_bytes) {
    report_row_not_stored(table_name, "chapter " + chapter + ", paragraph " + paragraph_number +
                                          ": its device values come to " + std::to_string(total) +
                                          " bytes, over the limit of " + std::to_string(max_device_values_bytes) +
                                          " bytes");
    return;
  }
  DeviceValues values = build_device_values(answer_text, spans);
  print_found_values(values);
  create_vesked_table(table_name);
  insert_vesked_row(std::move(table_name), std::move(chapter), std::move(paragraph_number), std::move(values));
}
