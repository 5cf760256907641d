// Cutting the answer text out of a model reply, and the cleaning the
// whole-database run applies to it. Both work on bytes.
#pragma once

#include <string>
#include <string_view>

// "response":" with no blanks.
inline constexpr std::string_view response_start_marker = "\"response\":\"";

// ","done":true with no blanks.
inline constexpr std::string_view response_end_marker = "\",\"done\":true";

// The bytes between the first start marker and the first end marker after it.
std::string extract_response_text(std::string reply);

// The answer with the fifteen cleaning patterns dropped in one pass.
std::string clean_answer_text(std::string answer_text);
