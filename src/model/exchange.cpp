#include "model/exchange.h"
// Placeholder until the exchange lands.
std::string post_generate_request(std::string) { return {}; }
std::size_t append_reply_chunk(char*, std::size_t size, std::size_t count, void*) { return size * count; }
