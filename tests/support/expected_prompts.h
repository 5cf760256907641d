// The two instruction prompts as they must reach the model server, written out for tests.
#pragma once

#include <string_view>

// The single-book run's prompt, in its stored (JSON-escaped) form.
inline constexpr std::string_view expected_book_run_prompt =
    "Given the following paragraph of literature label literature devices: Order, parallel plot, "
    "epigraph, metaphor, irony, similies, narration, plot, foils, dialogue, prologue, epilogue, "
    "allusion, foreshadowing, figureative language, imagery, characterization, symbolism, "
    "alitteration, anachronism, bias, fallacy, aphorism, diction, double entendre, epigram, "
    "euphemism, hyperbole, idiom, litotes, malapropism, metonymy, oxymoron, parable, paradox, "
    "parallelism, parody, personinfication, prose, pun, rhetoric, satire, setting, simile, "
    "situational irony, soliloquy, synecdoche, theme, tone, verbal irony, and allegory. Make sure "
    "each device found starts with the device and then why. Make sure to separate devices when there "
    "are two detected of the same literature device: \\n\\n";

// The whole-database run's prompt, in its stored (JSON-escaped) form.
inline constexpr std::string_view expected_database_run_prompt =
    "Given the following paragraph of literature label literature devices: Order, parallel plot, "
    "epigraph, metaphor, irony, similies, narration, plot, foils, dialogue, prologue, epilogue, "
    "allusion, foreshadowing, figureative language, imagery, characterization, symbolism, "
    "alitteration, anachronism, bias, fallacy, aphorism, diction, double entendre, epigram, "
    "euphemism, hyperbole, idiom, litotes, malapropism, metonymy, oxymoron, parable, paradox, "
    "parallelism, parody, personinfication, prose, pun, rhetoric, satire, setting, simile, "
    "situational irony, soliloquy, synecdoche, theme, tone, verbal irony, and allegory. Make sure "
    "each device found starts with the devices then a colon and then why. Make sure to separate "
    "devices when there are two detected of the same why: \\n\\n";
