#include "model/answer.h"
// Placeholder until the answer cut lands.
std::string extract_response_text(std::string) { return {}; }
std::string clean_answer_text(std::string answer_text) { return answer_text; }
