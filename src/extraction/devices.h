// The 51 literary devices: their columns, header words, printed labels, value
// offsets and terminator lists. Every text here is part of the stored format.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Number of devices.
inline constexpr int device_count = 51;

// Number of entries in each terminator list.
inline constexpr int terminator_count = 52;

using TerminatorList = std::array<std::string_view, terminator_count>;

// One device of the table.
struct DeviceEntry {
  std::string_view column_name;  // column in every companion table
  std::string_view header_word;  // opens the device's header in an answer
  std::string_view print_label;  // printed before ": " and the value
  int value_offset;              // from a header's first character to its value's
  const TerminatorList* terminator_list;
};

// The devices in device order; entry 0 is device 1 (`order`).
extern const std::array<DeviceEntry, device_count> device_table;

// Terminators of devices 1 to 23.
extern const TerminatorList terminator_list_1;

// Terminators of devices 24 to 51.
extern const TerminatorList terminator_list_2;

// The header word followed by ":" (the bare word for `alitteration`).
std::string colon_header(const DeviceEntry& device);

// The header word followed by "*" (the bare word for `alitteration`).
std::string star_header(const DeviceEntry& device);

// Stored in place of a device value that was not found.
inline constexpr std::string_view missing_value_text = "NULL";

// The 51 values of one answer, in device order.
using DeviceValues = std::array<std::string, device_count>;

// The 53 columns of every companion table: chapter, paragraph, then the 51 device columns.
extern const std::array<std::string_view, device_count + 2> vesked_table_columns;
