#include "extraction/devices.h"
// Placeholder until the device table lands.
const TerminatorList terminator_list_1{};
const TerminatorList terminator_list_2{};
const std::array<DeviceEntry, device_count> device_table{};
const std::array<std::string_view, device_count + 2> vesked_table_columns{};
std::string colon_header(const DeviceEntry& device) { return std::string(device.header_word); }
std::string star_header(const DeviceEntry& device) { return std::string(device.header_word); }
