// Runs the built xor_sweep on lists of pairs: --pary written out or in a
// file, against the cells the grid options give for the same pairs.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "text/sheet.h"

namespace {

Result sweep(const std::string& args, const std::string& file = "") {
  return run_shell(file, "$SWEEP " + args + " > \"$OUT\" 2> \"$ERR\"",
                   "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
}

// The pairs, in a strange order and one twice, and the grid that has them.
const char* const kPairs = "5/2,0.5/5,0/1,5/1,1e300/1,0.5/5";
const std::vector<std::string> kOrder = {"5,2", "0.5,5", "0,1", "5,1", "1e+300,1", "0.5,5"};
const char* const kGrid = "--uczenie 0,0.5,5,1e300 --beta 1,2,5 --limit-epok 20000";

// The grid's CSV rows of the pairs, in the pairs' order.
std::string rows_of_the_pairs() {
  const Result grid = sweep(std::string("--csv ") + kGrid);
  EXPECT_EQ(grid.status, 0) << grid.err;
  std::map<std::string, std::string> by_pair;
  for (const std::string& row : lines_of(grid.out)) {
    by_pair[row.substr(0, row.find(',', row.find(',') + 1))] = row;
  }
  std::string rows = "wsp_ucz,beta,epoki,stan\n";
  for (const std::string& pair : kOrder) {
    EXPECT_EQ(by_pair.count(pair), 1U) << pair;
    rows += by_pair[pair] + "\n";
  }
  return rows;
}

TEST(Pairs, GiveTheGridsCellsInTheOrderGiven) {
  const std::string expected = rows_of_the_pairs();
  const Result csv = sweep(std::string("--csv --pary ") + kPairs + " --limit-epok 20000");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, expected);
  // Spaces in the list, as between words.
  const Result spaced =
      sweep("--csv --pary \" 5/2, 0.5/5,0/1 ,5/1,1e300/1,0.5/5\" --limit-epok 20000");
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  EXPECT_EQ(spaced.out, expected);
  // The same pairs in a file, with Notepad's byte-order mark, comments,
  // blank lines, spaces and CR LF.
  const Result file =
      sweep("--csv --pary \"$IN\" --limit-epok 20000 --watki 3",
            "\xEF\xBB\xBF# klucz odpowiedzi\n5/2\n\n0.5 / 5   # powtorzona nizej\r\n0/1\n"
            "  5/1\n1e300/1\n# koniec\n0.5/5");
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, expected);
  EXPECT_NE(file.err.find("--pary: para 0.5/5 podana 2 razy (wiersze 4, 9)"), std::string::npos)
      << file.err;

  std::string sheet = expected;
  xor_text::to_sheet(sheet.data(), sheet.data() + sheet.size());
  const Result rows = sweep(std::string("--arkusz --pary ") + kPairs + " --limit-epok 20000");
  ASSERT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(rows.out, sheet);
}

TEST(Pairs, TableHasALineAPair) {
  const Result r = sweep("--pary 5/2,0.5/5,0/1,1e300/1,5/1 --limit-epok 20000");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Epoka, w ktorej siec zostala nauczona\n\n"
                        "wsp_ucz  beta  epoka\n"
                        "5        2         L\n"
                        "0.5      5       221\n"
                        "0        1         Z\n"
                        "1e+300   1       NaN\n"
                        "5        1     18384\n\n"
                        "Legenda: liczba  epoka, w ktorej siec zostala nauczona\n"
                        "         L       nie nauczona w ciagu 20000 epok\n",
                        0),
            0U)
      << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(Pairs, ManyInAFileStreamInOrder) {
  std::string file = "# 100 000 par\n";
  for (int k = 0; k < 100000; ++k) {
    file += std::to_string(k % 500 + 1) + "e-2/" + std::to_string(k / 500 + 1) + "e-2\n";
  }
  const Result r = sweep("--csv --pary \"$IN\" --limit-epok 1", file);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 100001U);
  EXPECT_EQ(rows[1], "0.01,0.01,1,limit");
  EXPECT_EQ(rows[501], "0.01,0.02,1,limit");
  EXPECT_EQ(rows[100000], "5,2,1,limit");
}

// Any name of a file is read as a file, a FIFO and standard input too,
// even one that looks like a list of pairs ("./pf").
TEST(Pairs, FromAFifoOrStandardInput) {
  if (windows_build()) {
    GTEST_SKIP() << "no FIFOs nor /dev/stdin on Windows";
  }
  // $P is the name given to --pary, its pairs ready to be read; $D a
  // folder of the test's own.
  for (const char* call :
       {"mkfifo \"$D/pf\" && { printf '5/1\\n' > \"$D/pf\" & } && cd \"$D\" && P=./pf",
        "exec < \"$IN\" && P=/dev/stdin"}) {
    const std::string script = std::string("D=$(mktemp -d)\n(") + call +
                               " && $SWEEP --csv --limit-epok 20000 --pary \"$P\")"
                               " > \"$OUT\" 2> \"$ERR\"\nS=$?; rm -r \"$D\"; exit $S";
    const Result r =
        run_shell("5/1\n", script, "SWEEP='" + program("XOR_SWEEP", XOR_SWEEP_PATH) + "'");
    EXPECT_EQ(r.status, 0) << call << "\n" << r.err;
    EXPECT_EQ(r.out, "wsp_ucz,beta,epoki,stan\n5,1,18384,nauczona\n") << call;
  }
}

TEST(Pairs, RepeatedValuesOfAGridAreSaid) {
  const Result r = sweep("--csv --uczenie 1,2,0:2:1,1 --beta 3,3.0 --limit-epok 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).size(), 13U) << "every value is swept all the same";
  EXPECT_EQ(r.err,
            "xor_sweep: uwaga: --uczenie: wartosc 1 podana 3 razy (pozycje 1, 4, 6); liczona jest "
            "za kazdym razem\n"
            "xor_sweep: uwaga: --uczenie: wartosc 2 podana 2 razy (pozycje 2, 5); liczona jest za "
            "kazdym razem\n"
            "xor_sweep: uwaga: --beta: wartosc 3 podana 2 razy (pozycje 1, 2); liczona jest za "
            "kazdym razem\n");
}

class BadPairs : public testing::TestWithParam<BadCall> {};

TEST_P(BadPairs, SayWhatIsWrongAndPrintNothing) {
  // A file's text follows "<<" in the call.
  expect_refused(GetParam(), [](const std::string& call) {
    const std::size_t file = call.find(" << ");
    return file == std::string::npos ? sweep(call)
                                     : sweep(call.substr(0, file), call.substr(file + 4));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadPairs,
    testing::Values(
        BadCall{"--pary 5", 2, "--pary: para \"5\" ma miec postac WSP/BETA"},
        BadCall{"--pary 5/1,5/", 2, "w parze \"5/\" brak bety"},
        BadCall{"--pary /1", 2, "w parze \"/1\" brak wspolczynnika uczenia"},
        BadCall{"--pary 5/1/2", 2, "para \"5/1/2\" ma miec postac WSP/BETA, z jednym ukosnikiem"},
        BadCall{"--pary 5/x", 2, "w parze \"5/x\": \"x\" nie jest liczba"},
        BadCall{"--pary 5/1e999", 2, "\"1e999\" nie miesci sie w liczbach typu double"},
        BadCall{"--pary 5/1,,1/1", 2, "para \"\" ma miec postac"},
        BadCall{"--pary 0:1:0.5/1", 2,
                "para \"0:1:0.5/1\" musi miec dwie pojedyncze wartosci WSP/BETA, bez zakresow"},
        BadCall{"--pary 5/0,5", 2,
                "\"5/0,5\" wyglada na liczbe z przecinkiem dziesietnym: liczbe pisze sie z kropka "
                "(\"5/0.5\")"},
        BadCall{"--pary 0,5/1,2/2", 2, "\"0,5/1\" wyglada na liczbe z przecinkiem"},
        BadCall{"--pary \"$IN\" << 5/1\n\n5/0,5\n", 2, "wiersz 3: \"5/0,5\" wyglada na liczbe"},
        BadCall{"--pary \"$IN\" << 5/1\n1/1,2/2\n", 2, "wiersz 2: w wierszu jest jedna para"},
        BadCall{"--pary \"$IN\" << 5/1\n5\n", 2, "wiersz 2: para \"5\" ma miec postac"},
        BadCall{"--pary \"$IN\" << # nic\n\n", 2, "nie ma zadnej pary"},
        BadCall{"--pary \"$IN\" << ", 2, "nie ma zadnej pary"},
        // A name no file has is read as a list.
        BadCall{"--pary \"$IN.brak\"", 2, "(nie ma tez pliku o tej nazwie)"},
        BadCall{"--pary nan/1", 2, "nan"}, BadCall{"--pary inf/1", 2, "inf"},
        BadCall{"--pary /dev/stdin <&-", 1,
                "nie mozna czytac pliku par \"/dev/stdin\": standardowe wejscie jest zamkniete",
                false},
        BadCall{"--pary \"$(dirname \"$IN\")\"", 1, "nie mozna czytac pliku par"},
        BadCall{"--pary nie_ma_takiego_pliku.txt", 2,
                "--pary: para \"nie_ma_takiego_pliku.txt\" ma miec postac WSP/BETA, z jednym "
                "ukosnikiem (np. 5/1) (nie ma tez pliku o tej nazwie)"},
        // Standard output or error onto the pairs' file: refused before it is read.
        BadCall{"--pary \"$OUT\" --csv", 2,
                "to plik, do ktorego idzie standardowe wyjscie (pisaloby sie w pliku, z ktorego"},
        BadCall{"--pary \"$ERR\"", 2, "to plik, do ktorego idzie standardowe wyjscie bledow"},
        BadCall{"--pary 5/1 --uczenie 1", 2, "--uczenie i --pary wykluczaja sie"},
        BadCall{"--pary 5/1 --beta 1", 2, "--beta i --pary wykluczaja sie"},
        BadCall{"--beta 1", 2, "brak wymaganej opcji --uczenie (albo --pary"},
        BadCall{"--uczenie 1", 2, "brak wymaganej opcji --beta"},
        BadCall{"--pary 5/1 --svg a.svg", 2, "--svg potrzebuje siatki par"},
        BadCall{"--pary 5/1 --png a.png", 2, "--png potrzebuje siatki par"},
        BadCall{"--pary 5/1 --stan a.stan", 2, "--stan potrzebuje siatki par"},
        BadCall{"--pary 5/1 --wymiar", 2, "--wymiar potrzebuje siatki par"},
        BadCall{"--pary 5/1 --wymiar-svg a.svg", 2, "--wymiar-svg potrzebuje siatki par"},
        BadCall{"--uczenie 1 --beta 1 --wyniki", 2,
                "--wyniki dodaje kolumny do wierszy, a tabela siatki ich nie ma"},
        BadCall{"--uczenie 1 --beta 1 --csv --wyniki --stan a.stan", 2,
                "--stan przechowuje tylko epoki i stany komorek, a --wyniki"},
        BadCall{"--uczenie 1 --beta 1 --arytmetyki --png a.png", 2,
                "--png rysuje mape tylko jednej arytmetyki, a --arytmetyki liczy wszystkie"},
        BadCall{"--uczenie 1 --beta 1 --arytmetyki --stan a.stan", 2,
                "--stan przechowuje komorki tylko jednej arytmetyki"},
        BadCall{"--uczenie 1:65:1 --beta 1:65:1 --arytmetyki --wymiar", 2,
                "--wymiar liczy granice tylko jednej"},
        BadCall{"--uczenie 1:361:1 --beta 1 --arytmetyki --svg a.svg", 2,
                "--svg z --arytmetyki rysuje kazda komorke osobno: najwyzej 65536 komorek"}));

}  // namespace
