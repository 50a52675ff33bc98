#include "console/arguments.h"

#include <cstring>
#include <string>

namespace xor_console {

namespace {

const char* const kName = "xor_trainer";

const char* const kHelp =
    "Uczy siec trzech neuronow funkcji XOR metoda propagacji wstecznej i wypisuje kazda epoke, "
    "az kazdy blad kwadratowy spadnie do 0.0001.\n"
    "Uzycie: xor_trainer\n"
    "\n"
    "Program pyta o wspolczynnik uczenia i wspolczynnik beta i czyta je ze standardowego "
    "wejscia: wpisane z klawiatury albo z pliku (xor_trainer < parametry.txt, liczba w "
    "wierszu).\n"
    "\n"
    "Opcje:\n"
    "  -h,--help                   pokaz ten opis i zakoncz\n"
    "  --version                   pokaz wersje i zakoncz\n";

// Writes `text` to `out`; 0 when it went, 1 with a message when not.
int answer(const std::string& text, const char* what, std::FILE* out, std::FILE* err) {
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) {
    (void)std::fprintf(err, "%s: nie mozna wypisac %s\n", kName, what);
    return 1;
  }
  return 0;
}

}  // namespace

std::optional<int> answer_arguments(int argc, const char* const* argv, const char* version,
                                    std::FILE* out, std::FILE* err) {
  if (argc <= 1) {
    return std::nullopt;
  }
  const char* first = argv[1];
  if (argc == 2 && (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0)) {
    return answer(kHelp, "opisu", out, err);
  }
  if (argc == 2 && std::strcmp(first, "--version") == 0) {
    return answer(std::string(kName) + " " + version + "\n", "wersji", out, err);
  }
  // The numbers given as arguments would be ignored while the questions
  // wait for them: said at once instead.
  (void)std::fprintf(err,
                     "%s: program nie bierze argumentow: wspolczynnik uczenia i wspolczynnik "
                     "beta czyta ze standardowego wejscia, gdy o nie pyta (na przyklad "
                     "xor_trainer < parametry.txt, liczba w wierszu)\n(%s --help opisuje sposob "
                     "uzycia)\n",
                     kName, kName);
  (void)std::fflush(err);
  return 2;
}

}  // namespace xor_console
