// The exchange with the model server: one HTTP POST of a generate request body.
#pragma once

#include <cstddef>
#include <string>

// Posts `generate_request_body` to settings.llm_server_url and returns the response
// body as received; a transport failure, or a reply too large to hold, is reported on
// the error stream and the bytes received so far are returned.
std::string post_generate_request(std::string generate_request_body);

// Transport write callback: appends size * count bytes to the std::string at `reply` and
// returns that count, or returns 0 with `reply` unchanged when the append fails (so the
// transfer ends with a write error).
std::size_t append_reply_chunk(char* data, std::size_t size, std::size_t count, void* reply);
