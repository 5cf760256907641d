/*
 * Times find_device_values on answer text built from one repeated block of labelled device lines.
 * labelled_answer_block joins twenty lines, each followed by two escaped line breaks.
 * answer_of_size repeats that block and cuts it to an exact byte count, so the last line is
 * usually cut partway. extract builds the text once, outside the timed loop, so each iteration
 * measures only the extraction call. It reports throughput as bytes of answer per second for a 3
 * KiB and a 1 MiB input.
 */
#include "extraction/extraction.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One answer as the model writes it: labelled lines, some bold, escaped line breaks.
std::string labelled_answer_block() {
  // Some headers are bold and some plain, so both header forms are in every block; the text is
  // left as it stands.
  const char* lines[] = {
      "Order: The narrator tells the events in the order they happened, from the morning to the night.",
      "**Metaphor**: The river of time carries the old man along, a current he cannot resist.",
      "Irony: The fire warden is the one who leaves the stove burning when he goes to bed.",
      "Similies: His voice was like gravel under a cart wheel, rough and slow and heavy.",
      "**Narration**: First person, told by the youngest daughter looking back years later.",
      "Imagery: Grey fog over the harbour, the smell of tar and wet rope, gulls crying above.",
      "Characterization: The captain is proud, stubborn and quietly afraid of being forgotten.",
      "Symbolism: The broken compass stands for the family that has lost its sense of direction.",
      "**Foreshadowing**: The early storm hints at the shipwreck that ends the second chapter.",
      "Dialogue: Short and clipped exchanges between the brothers, full of what is left unsaid.",
      "Setting: A small fishing town on a northern coast in the last years of the old century.",
      "Theme: Pride, loss and the slow reconciliation of a father with the sons he has pushed away.",
      "Tone: Melancholy but warm, with moments of dry humour that keep it from turning bitter.",
      "**Allusion**: The flood recalls the story of Noah and the promise that follows the rain.",
      "Hyperbole: He claimed he had hauled in a thousand fish before breakfast on that morning.",
      "Diction: Plain, salty words of working men, with a few old sea terms left unexplained.",
      "Personification: The wind argues with the shutters all night and wins by the morning.",
      "Situational Irony: The lifeboat he refused to buy is the one that later saves his life.",
      "**Paradox**: He had to leave the sea to understand how much it had always belonged to him.",
      "Allegory: The voyage can be read as the journey of a life toward its unavoidable harbour.",
  };
  // The block is about 1.8 KB, so the 3 KiB case holds one full block and part of a second.
  std::string block;
  for (const char* line : lines) {
    block += line;
    // "\\n\\n" appends the four characters backslash, n, backslash, n (the escaped form of two
    // line breaks), not two newline bytes.
    block += "\\n\\n";
  }
  return block;
}

// Whole blocks are appended until `size` is reached, then the string is cut to exactly `size`
// bytes; `size` 0 gives an empty string.
std::string answer_of_size(std::size_t size) {
  const std::string block = labelled_answer_block();
  std::string answer;
  while (answer.size() < size) answer += block;
  // Cutting can end the text inside a line or inside an escape, so the last header may lack its
  // full content.
  answer.resize(size);
  return answer;
}

// The answer is built before the loop so that its construction is not timed.
void extract(benchmark::State& state, std::size_t size) {
  const std::string answer = answer_of_size(size);
  for (auto _ : state) {
    DeviceValues values = find_device_values(answer);
    // Keeps the result alive so the call is not optimised away.
    benchmark::DoNotOptimize(values);
  }
  // Throughput counts the answer bytes each iteration handled, not the size of the result.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

void BM_FindDeviceValues_3KiB(benchmark::State& state) { extract(state, 3 * 1024); }
void BM_FindDeviceValues_1MiB(benchmark::State& state) { extract(state, 1024 * 1024); }

}  // namespace

BENCHMARK(BM_FindDeviceValues_3KiB);
BENCHMARK(BM_FindDeviceValues_1MiB);
