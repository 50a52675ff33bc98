// The texts the trainer shows, each exactly as users and their transcripts
// know it.
#pragma once

#include "console/output.h"
#include "network/network.h"

namespace xor_console {

constexpr const char* kBanner =
    "UCZENIE SIECI TRZECH NEURONOW METODA PROPAGACJI WSTECZNEJ (dla operatora XOR). \n\n";
constexpr const char* kLearningRatePrompt = "Podaj wspolczynnik uczenia: ";
constexpr const char* kBetaPrompt = "Podaj wspolczynnik beta: ";
// How a run ends: trained, broken down, stalled.
constexpr const char* kTrained = "SIEC NAUCZONA -> KONIEC!";
constexpr const char* kBrokenDown = "UCZENIE ZALAMALO SIE -> WYJSCIA SIECI NIE SA JUZ LICZBAMI!";
constexpr const char* kStalled =
    "ZASTOJ UCZENIA -> WAGI PRZESTALY SIE ZMIENIAC, SIEC NIGDY SIE NIE NAUCZY!";

// The epoch number and the four outputs to six decimals.
void report_epoch(Output& out, const xor_net::Network& n);

// The end message and the results block, outputs to three decimals.
void report_results(Output& out, const xor_net::Network& n);

// Said instead of the results when the outputs have stopped being numbers.
void report_breakdown(Output& out);

// Said instead of the results when an epoch moved no weight: every later
// epoch would print the same, for ever.
void report_stall(Output& out);

}  // namespace xor_console
