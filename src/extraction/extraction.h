// Cutting an answer into the 51 device values, printing the found ones and
// handing the row to the result store.
#pragma once

#include "extraction/devices.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Most bytes that the 51 values of one answer may hold in all. A value runs to the next
// terminator, so an answer that repeats a header which ends no value makes values that grow
// with the square of its length; above this, a paragraph is reported instead of built. It is
// four times the largest row a database server takes by default (16 MiB), so every row such a
// server can store stays as it is.
inline constexpr std::size_t max_device_values_bytes = std::size_t{64} * 1024 * 1024;

// A piece of a device value: `length` bytes of the answer from `start`, appended `times` times.
struct ValueSpan {
  int device;
  std::size_t start;
  std::size_t length;
  int times;
};

// The pieces that the header passes append to the values, in the order they append them.
std::vector<ValueSpan> locate_device_values(std::string_view answer_text);

// The bytes that the pieces make in all; the largest size_t when that does not fit.
std::size_t device_values_size(const std::vector<ValueSpan>& spans);

// The 51 values that the pieces make, cut from `answer_text`; unfound ones stay empty.
DeviceValues build_device_values(std::string_view answer_text, const std::vector<ValueSpan>& spans);

// The 51 values that the header passes find in `answer_text`; unfound ones stay empty.
DeviceValues find_device_values(const std::string& answer_text);

// Writes the empty line and one line per found value, and puts missing_value_text in every empty value.
void print_found_values(DeviceValues& values);

// Finds, prints and stores the values of one paragraph's answer; an answer whose values would
// exceed max_device_values_bytes is reported on the error stream, and nothing is printed or stored.
void extract_device_labels(std::string table_name, std::string chapter, std::string paragraph_number,
                           std::string answer_text);
