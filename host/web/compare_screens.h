// The page's compare view (compare=phases, compare=models): three screens, each its own run of
// the page, whose addresses say what each runs. compare=phases runs the three phases on one
// model; compare=models one phase (phase=, the first unless set) on each period PC. Each screen
// reaches its phase by keys, as a person would: keys pressed while the picture loads wait in the
// keyboard buffer, and each phase before shows one frame and takes one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The queries of the compared screens' pages, left to right, with the address's other settings;
// none when the query asks for no comparison or refuses a setting (the page then says why).
std::vector<std::string> CompareScreenQueries(std::string_view query);

// The keys that reach a phase (1 to 3) from the start: none for the first.
std::string KeysToPhase(int phase);
