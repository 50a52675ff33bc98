// Runs the built xor_curve: its CSV against the trainer's own transcripts,
// its pictures through a real XML checker and SVG renderer, and bad calls.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "captured.h"
#include "curve/csv.h"
#include "curve/picture.h"
#include "curve/record.h"
#include "picture/colour.h"
#include "plan/range.h"
#include "run_program.h"

namespace {

std::string curve_command() { return "CURVE='" + program("XOR_CURVE", XOR_CURVE_PATH) + "'"; }

Result curve(const std::string& args) {
  return run_shell("", "$CURVE " + args + " > \"$OUT\" 2> \"$ERR\"", curve_command());
}

// "wsp_ucz,beta,epoka,Y0,Y1,Y2,Y3," for every epoch report of a trainer's
// transcript.
std::vector<std::string> reported_rows(const std::string& transcript, const std::string& lead) {
  std::vector<std::string> rows;
  const std::vector<std::string> lines = lines_of(transcript);
  for (std::size_t k = 0; k + 4 < lines.size(); ++k) {
    // "epoka: N " with a space before the line's end; the results block has
    // the same line, but its outputs have three decimals, not six.
    if (lines[k].rfind("epoka: ", 0) != 0 || lines[k + 1].size() != 12) {
      continue;
    }
    std::string row = lead + lines[k].substr(7, lines[k].size() - 8);
    for (std::size_t i = 1; i <= 4; ++i) {
      row += "," + lines[k + i].substr(4);
    }
    rows.push_back(row + ",");
  }
  return rows;
}

// The CSV rows without the error; the errors on their own, as doubles.
void split_rows(const std::vector<std::string>& csv, std::vector<std::string>& rows,
                std::vector<double>& errors) {
  for (const std::string& line : csv) {
    const std::size_t comma = line.rfind(',');
    rows.push_back(line.substr(0, comma + 1));
    errors.push_back(std::strtod(line.c_str() + comma + 1, nullptr));
  }
}

// Every epoch's largest squared error, from the trainer's own steps.
std::vector<double> errors_of(double rate, double beta) {
  std::vector<double> errors;
  xor_run::train(rate, beta, 1000000, xor_net::Exp::platform, [&](const xor_net::Network& n) {
    errors.push_back(xor_curve::largest_squared_error(n));
  });
  return errors;
}

TEST(Csv, IsTheWholeTranscriptOfTheShortRun) {
  const Result r = curve("--csv --uczenie 0.5 --beta 5");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> csv = lines_of(r.out);
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv.front(), "wsp_ucz,beta,epoka,Y0,Y1,Y2,Y3,blad");
  csv.erase(csv.begin());
  std::vector<std::string> rows;
  std::vector<double> errors;
  split_rows(csv, rows, errors);
  EXPECT_EQ(rows, reported_rows(read_file(XOR_TEST_DATA "/run_0.5_5.txt"), "0.5,5,"));
  EXPECT_EQ(errors, errors_of(0.5, 5)) << "each error reads back as the very same double";
  // The number the stop test compares: over the threshold until the last epoch.
  ASSERT_EQ(errors.size(), 221u);
  EXPECT_LE(errors.back(), 0.0001);
  for (std::size_t k = 0; k + 1 < errors.size(); ++k) {
    EXPECT_GT(errors[k], 0.0001) << "epoch " << k + 1;
  }
}

struct LastRow {
  const char* args;
  const char* row;
};

void PrintTo(const LastRow& l, std::ostream* os) { *os << l.args; }

class LastRows : public testing::TestWithParam<LastRow> {};

// Outputs that are no longer numbers are empty cells, which spreadsheets
// read; no form of "nan" is one they do.
TEST_P(LastRows, OfABreakdownHaveEmptyCells) {
  const LastRow& l = GetParam();
  const Result r = curve(l.args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), l.row);
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LastRows,
    testing::Values(LastRow{"--csv --uczenie 1e300 --beta 1", "1e+300,1,3,,,,,"},
                    LastRow{"--arkusz --uczenie 1e300 --beta 1", "1e+300;1;3;;;;;"}));

TEST(Csv, EndsWithTheTrainersLastEpochsOfTheLongRun) {
  constexpr int kLast = 200;
  const Result t = run_shell("5\n1\n", "$TRAINER < \"$IN\" > \"$OUT\" 2> \"$ERR\"");
  ASSERT_EQ(t.status, 0) << t.err;
  std::vector<std::string> expected = reported_rows(t.out, "5,1,");
  ASSERT_EQ(expected.size(), 18384u);
  expected.erase(expected.begin(), expected.end() - kLast);

  const Result r =
      run_shell("", "$CURVE --csv --uczenie 5 --beta 1 > \"$OUT\" 2> \"$ERR\"; echo $? > \"$ERR\"",
                curve_command());
  EXPECT_EQ(r.err, "0\n");
  std::vector<std::string> csv = lines_of(r.out);
  ASSERT_EQ(csv.size(), 18385u);
  csv.erase(csv.begin(), csv.end() - kLast);
  std::vector<std::string> rows;
  std::vector<double> errors;
  split_rows(csv, rows, errors);
  EXPECT_EQ(rows, expected);
  const std::vector<double> all = errors_of(5, 1);
  EXPECT_EQ(errors, std::vector<double>(all.end() - kLast, all.end()));
}

TEST(Csv, KeepsEveryNthEpochOfEveryRunAndTheLast) {
  const Result r = curve("--csv --co 100 --uczenie 0.5,5 --beta 5 --limit-epok 250");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  std::vector<std::string> heads(lines.size());
  // Each line up to its third comma.
  std::transform(lines.begin(), lines.end(), heads.begin(), [](const std::string& line) {
    return line.substr(0, line.find(',', line.find(',', line.find(',') + 1) + 1));
  });
  EXPECT_EQ(heads, (std::vector<std::string>{"wsp_ucz,beta,epoka", "0.5,5,100", "0.5,5,200",
                                             "0.5,5,221", "5,5,100", "5,5,200", "5,5,250"}));
}

TEST(Sheet, IsTheCsvWithSemicolonsAndDecimalCommas) {
  const Result csv = curve("--csv --co 100 --uczenie 0.5,5 --beta 5 --limit-epok 250");
  const Result sheet = curve("--arkusz --co 100 --uczenie 0.5,5 --beta 5 --limit-epok 250");
  ASSERT_EQ(csv.status, 0) << csv.err;
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  std::string expected = csv.out;
  std::replace(expected.begin(), expected.end(), ',', ';');
  std::replace(expected.begin(), expected.end(), '.', ',');
  EXPECT_EQ(sheet.out, expected);
  const std::vector<std::string> lines = lines_of(sheet.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines.front(), "wsp_ucz;beta;epoka;Y0;Y1;Y2;Y3;blad");
  // The last epoch, kept although it is no 100th.
  EXPECT_EQ(lines[3], "0,5;5;221;0,009992;0,995459;0,995459;0,003659;9,9830810953324e-05");
}

TEST(Summary, NamesEachRunsEndWithoutCsv) {
  const Result r = curve("--uczenie 0.5,0,1e300 --beta 5 --limit-epok 200 --svg /dev/null");
  ASSERT_EQ(r.status, 0) << r.err;
  // A value too long to read whole is named by its shortest form.
  EXPECT_EQ(r.out,
            "wsp_ucz 0.5, beta 5: nie nauczona w ciagu 200 epok\n"
            "wsp_ucz 0, beta 5: zastoj w epoce 1, wagi stoja\n"
            "wsp_ucz 1e+300, beta 5: wyjscia przestaly byc liczbami w epoce 3\n");
  EXPECT_EQ(r.err, "") << "no progress bar off a terminal";
}

// The RGB pixels of a PNG file, read with libpng; empty when it cannot be read.
std::vector<xor_picture::Rgb> pixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    return {};
  }
  std::vector<xor_picture::Rgb> rgb;
  for (std::size_t k = 0; k + 2 < bytes.size(); k += 3) {
    rgb.push_back({bytes[k], bytes[k + 1], bytes[k + 2]});
  }
  return rgb;
}

bool has_colour(const std::vector<xor_picture::Rgb>& image, xor_picture::Rgb c) {
  auto near = [](int a, int b) { return a - b < 24 && b - a < 24; };
  for (const xor_picture::Rgb& p : image) {
    if (near(p.r, c.r) && near(p.g, c.g) && near(p.b, c.b)) {
      return true;
    }
  }
  return false;
}

struct Picture {
  const char* args;    // with $PIC for the picture's file
  const char* option;  // the option that draws it
  std::vector<xor_picture::Rgb> colours;
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.args; }

class Pictures : public testing::TestWithParam<Picture> {};

TEST_P(Pictures, AreWellFormedAndRenderInTheirColours) {
  const Picture& p = GetParam();
  std::string pic = "curve_picture_" + std::to_string(getpid()) + "_";
  for (const char c : std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) {
    pic += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  const Result r = run_shell("",
                             "$CURVE " + std::string(p.args) + " " + p.option +
                                 " \"$PIC.svg\" > /dev/null 2> \"$ERR\" && "
                                 "xmllint --noout \"$PIC.svg\" 2>> \"$ERR\" && "
                                 "rsvg-convert -o \"$PIC.png\" \"$PIC.svg\" 2>> \"$ERR\"; "
                                 "echo $? > \"$OUT\"; ls \"$PIC\".* >> \"$OUT\"",
                             curve_command() + " PIC='" + pic + "'");
  EXPECT_EQ(r.out, "0\n" + pic + ".png\n" + pic + ".svg\n")
      << "checked, rendered, no temporary file left: " << r.err;
  const std::vector<xor_picture::Rgb> image = pixels(pic + ".png");
  EXPECT_GT(image.size(), 100000u);
  EXPECT_TRUE(has_colour(image, {255, 255, 255}));
  EXPECT_TRUE(has_colour(image, {0, 0, 0}));
  for (const xor_picture::Rgb& c : p.colours) {
    EXPECT_TRUE(has_colour(image, c)) << xor_picture::hex(c);
  }
  std::remove((pic + ".svg").c_str());
  std::remove((pic + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pictures,
    testing::Values(
        // One run: its line, and the four outputs under it.
        Picture{"--uczenie 5 --beta 1",
                "--svg",
                {xor_picture::distinct(0), xor_picture::distinct(1), xor_picture::distinct(2),
                 xor_picture::distinct(3)}},
        Picture{"--uczenie 0.5,1,5 --beta 1",
                "--svg",
                {xor_picture::distinct(0), xor_picture::distinct(1), xor_picture::distinct(2)}},
        // A run that breaks down still draws what came before.
        Picture{"--uczenie 1e300 --beta 1", "--svg", {xor_picture::distinct(0)}},
        // Both ends of the scale, where the network says 0 and where it says 1.
        Picture{"--uczenie 5 --beta 1",
                "--powierzchnia",
                {xor_picture::diverging(0), xor_picture::diverging(1)}}));

class BadCalls : public testing::TestWithParam<BadCall> {};

TEST_P(BadCalls, SayWhatIsWrongAndPrintNothing) { expect_refused(GetParam(), curve); }

INSTANTIATE_TEST_SUITE_P(
    Table, BadCalls,
    testing::Values(
        BadCall{"--beta 1", 2, "wymagan"}, BadCall{"--uczenie 1", 2, "wymagan"},
        BadCall{"--uczenie 1,2,3,4 --beta 1,2,3,4", 2, "16 przebiegow"},
        BadCall{"--uczenie 0:1:0.05 --beta 1", 2, "ponad 12"},
        BadCall{"--uczenie 1,x --beta 1", 2, "nie jest liczba"},
        BadCall{"--uczenie 1 --beta 2:1:1", 2, "mniejsze"},
        BadCall{"--uczenie 0.5,5 --beta 1 --powierzchnia p.svg", 2, "jeden przebieg"},
        BadCall{"--uczenie 1 --beta 1 --svg p.svg --powierzchnia p.svg", 2, "ten sam plik"},
        BadCall{"--uczenie 1 --beta 1 --svg p.svg --powierzchnia ./p.svg", 2, "ten sam plik"},
        // Standard output carries the rows; a picture is never written over them.
        BadCall{"--uczenie 1 --beta 1 --svg -", 2, "standardowe wyjscie"},
        BadCall{"--uczenie 1 --beta 1 --powierzchnia -", 2, "standardowe wyjscie"},
        BadCall{"--uczenie 5 --beta 1 --csv --svg \"$OUT\"", 2, "standardowe wyjscie"},
        BadCall{"--uczenie 5 --beta 1 --powierzchnia \"$OUT\"", 2, "standardowe wyjscie"},
        BadCall{"--uczenie 5 --beta 1 --svg \"$ERR\"", 2, "standardowe wyjscie bledow"},
        BadCall{"--uczenie 5 --beta 1 --powierzchnia \"$ERR\"", 2, "standardowe wyjscie bledow"},
        // Nothing asked for, so nothing would be drawn.
        BadCall{"--uczenie 5 --beta 1", 2,
                "nic do narysowania: podaj --svg PLIK (krzywa uczenia), --powierzchnia PLIK"},
        BadCall{"--uczenie 1 --beta 1 --co 10", 2, "--csv"},
        BadCall{"--uczenie 1 --beta 1 --epoki 1000", 2, "--epoki"},
        BadCall{"--uczenie 1 --beta 1 --epoki 10:5", 2, "--epoki"},
        BadCall{"--uczenie 1 --beta 1 --epoki 0:5", 2, "--epoki"},
        BadCall{"--uczenie 1 --beta 1 --epoki 1:x", 2, "--epoki"},
        // The curve's axis without the curve.
        BadCall{"--uczenie 1 --beta 1 --epoki 1:10", 2, "--epoki wybiera os krzywej uczenia"},
        BadCall{"--uczenie 1 --beta 1 --log-epok --csv", 2, "--log-epok wybiera os"},
        BadCall{"--uczenie 1 --beta 1 --csv --arkusz", 2, "--arkusz"},
        BadCall{"--uczenie 1 --beta 1 --csv --co 0", 2, "--co"},
        BadCall{"--uczenie 1 --beta 1 --limit-epok 1e6", 2, "--limit-epok"},
        BadCall{"--uczenie 1 --beta 1 --bogus", 2, "--bogus"},
        BadCall{"--uczenie 1 --beta 1 --svg", 2, "wartosci"},
        BadCall{"--uczenie 1 --beta 1 --svg /nonexistent/dir/x.svg", 1, "/nonexistent/dir/x.svg"},
        BadCall{"--uczenie 1 --beta 1 --powierzchnia /nonexistent/dir/y.svg", 1,
                "/nonexistent/dir/y.svg"},
        // Values echoed as typed, quoted so that no escape reaches the terminal.
        BadCall{"--uczenie 1 --beta 1 --limit-epok \"$(printf '\\033[2J')\"", 2,
                "--limit-epok wymaga liczby calkowitej od 1 do 999999999999999999, nie "
                "\"\\x1b[2J\""},
        BadCall{"--uczenie 1 --beta 1 --csv --co \"$(printf '1\\033')\"", 2,
                "--co wymaga liczby calkowitej od 1 do 999999999999999999, nie \"1\\x1b\""},
        BadCall{"--uczenie 0,5 --beta 1", 2, "\"0,5\" wyglada na liczbe z przecinkiem"},
        BadCall{"--uczenie 0,5,1 --beta 1", 2,
                "\"0,5,1\": \"0,5\" wyglada na liczbe z przecinkiem"},
        BadCall{"--uczenie 1 --beta 1 -- --csv", 2, "nieoczekiwany argument \"--csv\""}));

// Two pictures named so that they would be one file, made in a folder of
// the run's own: refused before anything is written there.
// Where two names are one file: letter case counts only on POSIX, and a
// POSIX symbolic link is no Windows one.
enum class Where { everywhere, posix, windows };

struct SamePlace {
  const char* what;
  const char* make;  // a script run in the folder first
  const char* curve;
  const char* surface;
  Where where = Where::everywhere;
};

void PrintTo(const SamePlace& p, std::ostream* os) { *os << p.what; }

class SamePlaces : public testing::TestWithParam<SamePlace> {};

TEST_P(SamePlaces, AreRefusedBeforeTraining) {
  const SamePlace& p = GetParam();
  if (p.where == (windows_build() ? Where::posix : Where::windows)) {
    GTEST_SKIP() << "these names are two files on this platform";
  }
  // The files and their sums, before and after, differ in nothing.
  const std::string files = "find . -type f | sort | xargs -r cksum";
  const Result r = run_shell(
      "",
      std::string("mkdir \"$IN.d\" && cd \"$IN.d\" && ") + p.make + " && " + files +
          " > ../\"$IN.files\" && $CURVE --uczenie 5 --beta 1 --svg " + p.curve +
          " --powierzchnia " + p.surface + " > \"../$OUT\" 2> \"../$ERR\"; s=$?; " + files +
          " | diff ../\"$IN.files\" - >> \"../$OUT\"; cd .. && rm -rf \"$IN.d\" \"$IN.files\"; "
          "exit $s",
      curve_command());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("--svg i --powierzchnia wskazuja ten sam plik"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing printed, no file made";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SamePlaces,
    testing::Values(
        SamePlace{"through ./", "mkdir d", "d/same.svg", "d/./same.svg"},
        SamePlace{"through a folder and back", "mkdir d e", "d/same.svg", "e/../d/same.svg"},
        SamePlace{"a file there already", "mkdir d && echo old > d/same.svg", "d/same.svg",
                  "d/./same.svg"},
        SamePlace{"a link to the other", "mkdir d && ln -s same.svg d/link.svg", "d/link.svg",
                  "d/same.svg", Where::posix},
        SamePlace{"in a different case", "true", "same.svg", "SAME.SVG", Where::windows}));

// A picture sent through a pipe by its name for standard output.
struct PipedPicture {
  std::string args;
  int status;
  std::string begins;  // what arrives through the pipe, at its start and end
  std::string ends;
  std::string err;  // a part of what standard error says
};

void PrintTo(const PipedPicture& c, std::ostream* os) { *os << c.args; }

class PipedPictures : public testing::TestWithParam<PipedPicture> {};

// The picture arrives alone and whole, the line describing the run on
// standard error; rows, which cannot move there, are refused.
TEST_P(PipedPictures, ArriveAloneAndWhole) {
  if (windows_build()) {
    GTEST_SKIP() << "/dev/stdout is a POSIX name";
  }
  const PipedPicture& c = GetParam();
  const Result r = run_shell("",
                             "{ $CURVE " + c.args +
                                 " 2> \"$ERR\"; echo $? > \"$IN.status\"; } | cat > \"$OUT\"; "
                                 "s=$(cat \"$IN.status\"); rm -f \"$IN.status\"; exit $s",
                             curve_command());
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << r.out.substr(0, 200);
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.ends.size())), c.ends);
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
  }
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PipedPictures,
    testing::Values(PipedPicture{"--uczenie 0.5 --beta 5 --svg /dev/stdout", 0, "<?xml", "</svg>\n",
                                 "wsp_ucz 0.5, beta 5: nauczona w epoce 221\n"},
                    PipedPicture{"--uczenie 0.5 --beta 5 --powierzchnia /dev/fd/1", 0, "<?xml",
                                 "</svg>\n", "nauczona w epoce 221"},
                    PipedPicture{"--csv --uczenie 0.5 --beta 5 --svg /dev/stdout", 2, "", "",
                                 "--svg \"/dev/stdout\" idzie na standardowe wyjscie, a --csv "
                                 "wypisuje tam wiersze"},
                    PipedPicture{"--uczenie 0.5 --beta 5 --svg /dev/stdout --powierzchnia "
                                 "/dev/fd/1",
                                 2, "", "", "--svg i --powierzchnia ida na standardowe wyjscie"}));

// Epochs past every run's end would be empty panels: said, status 1, and no
// picture left, while a range the run reaches is drawn.
TEST(EpochRange, PastTheRunsEndWritesNoCurve) {
  // The run's summary, then the pictures left.
  const auto curve_of = [](const std::string& epochs) {
    return run_shell("",
                     "$CURVE --uczenie 0.5 --beta 5 --epoki " + epochs +
                         " --svg \"$IN.svg\" > \"$OUT\" 2> \"$ERR\"; s=$?; ls \"$IN.svg\"* "
                         ">> \"$OUT\" 2> /dev/null; rm -f \"$IN.svg\"; exit $s",
                     curve_command());
  };
  const std::string summary = "wsp_ucz 0.5, beta 5: nauczona w epoce 221\n";
  const Result past = curve_of("500:600");
  EXPECT_EQ(past.status, 1) << past.err;
  EXPECT_NE(past.err.find("--epoki 500:600: przebieg konczy sie w epoce 221, przed epoka 500; "
                          "krzywej uczenia"),
            std::string::npos)
      << past.err;
  EXPECT_EQ(past.out, summary) << "no file left";
  const Result reached = curve_of("200:600");
  EXPECT_EQ(reached.status, 0) << reached.err;
  EXPECT_EQ(reached.out.find(summary), 0u);
  EXPECT_NE(reached.out.find(".svg\n"), std::string::npos) << reached.out;
}

TEST(Output, ThatCannotBeWrittenEndsWithStatus1) {
  if (access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const Result r =
      run_shell("", "$CURVE --csv --uczenie 0.5 --beta 5 > /dev/full 2> \"$ERR\"", curve_command());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nie mozna wypisac"), std::string::npos) << r.err;
}

TEST(Help, ShowsTheUsage) {
  const Result r = curve("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--uczenie", "--beta", "--limit-epok", "--svg", "--powierzchnia",
                             "--csv", "--arkusz", "--co", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

TEST(Version, NeedsNoOtherOption) {
  const Result r = curve("--version");
  EXPECT_EQ(r.status, 0) << r.err;
  // The version, then this machine's arithmetic.
  EXPECT_EQ(r.out.rfind("xor_curve " XOR_VERSION "\narytmetyka: ", 0), 0U) << r.out;
}

// What xor_curve prints and draws for one rate and the betas, made by the
// library in this process.
struct Made {
  std::string out;
  std::string curve;
  std::string surface;
};

Made made_here(const xor_grid::GridValue& rate, const std::vector<xor_grid::GridValue>& betas,
               std::int64_t limit, const char* rows, std::int64_t every) {
  std::vector<xor_curve::Record> runs;
  std::transform(
      betas.begin(), betas.end(), std::back_inserter(runs), [&](const xor_grid::GridValue& beta) {
        return xor_curve::Record(rate, beta, xor_curve::columns_to_keep(), betas.size() == 1);
      });
  const xor_curve::Form form =
      std::string(rows) == "--arkusz" ? xor_curve::Form::sheet : xor_curve::Form::csv;
  Made m;
  m.out = captured([&](xor_console::Output& out) {
    if (*rows != '\0') {
      out.text(xor_curve::header(form));
    }
    for (xor_curve::Record& r : runs) {
      if (*rows != '\0') {
        xor_curve::CsvRows each(out, r.rate.text + "," + r.beta.text + ",", every, form);
        xor_curve::record(r, limit, each);
        each.finish(r.outcome.epochs);
      } else {
        xor_curve::record(r, limit, [](const xor_net::Network&, double) {});
        out.text(xor_curve::describe(r, limit) + "\n");
      }
    }
  });
  m.curve = xor_curve::learning_curve(runs, limit);
  if (runs.size() == 1) {
    m.surface = xor_curve::surface(runs.front(), limit);
  }
  return m;
}

struct Drawn {
  const char* rows;  // "", "--csv" or "--arkusz"
  const char* every;
  const char* rate;
  std::vector<const char*> betas;
  const char* limit;
  const char* folder;  // the pictures' folder under the test's own
  bool absolute;
};

void PrintTo(const Drawn& d, std::ostream* os) {
  *os << (*d.rows != '\0' ? d.rows + 2 : "podsumowanie") << " " << d.rate;
}

class Outputs : public testing::TestWithParam<Drawn> {};

// Byte for byte what the library makes of the runs in this process, on any
// platform the program runs on, whatever the pictures' paths look like.
TEST_P(Outputs, AreTheLibrarysOwn) {
  const Drawn& d = GetParam();
  std::vector<xor_grid::GridValue> betas;
  std::string beta_list;
  for (const char* b : d.betas) {
    betas.push_back({std::strtod(b, nullptr), b});
    beta_list += (beta_list.empty() ? "" : ",") + std::string(b);
  }
  const std::int64_t limit = std::stoll(d.limit);
  const Made m =
      made_here({std::strtod(d.rate, nullptr), d.rate}, betas, limit, d.rows, std::stoll(d.every));

  const std::string top = "e2e_curves_" + std::to_string(getpid());
  const std::filesystem::path folder = std::filesystem::absolute(top + "/" + d.folder);
  std::filesystem::create_directories(folder);
  const auto name = [&](const char* file) {
    return d.absolute ? name_for_program(folder / file) : top + "/" + d.folder + "/" + file;
  };
  std::string args = std::string(d.rows) +
                     (*d.rows != '\0' ? " --co " + std::string(d.every) : "") + " --uczenie " +
                     d.rate + " --beta " + beta_list + " --limit-epok " + d.limit +
                     " --svg \"$CURVE_SVG\"";
  std::string vars = curve_command() + " CURVE_SVG='" + name("krzywa uczenia.svg") + "'";
  if (betas.size() == 1) {
    args += " --powierzchnia \"$SURFACE_SVG\"";
    vars += " SURFACE_SVG='" + name("powierzchnia.svg") + "'";
  }
  const Result r = run_shell("", "$CURVE " + args + " > \"$OUT\" 2> \"$ERR\"", vars);
  const std::string curve_written = bytes_of(folder / "krzywa uczenia.svg");
  const std::string surface_written =
      betas.size() == 1 ? bytes_of(folder / "powierzchnia.svg") : "";
  std::filesystem::remove_all(top);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == m.out) << r.out.substr(0, 2000);
  EXPECT_FALSE(m.curve.empty());
  EXPECT_TRUE(curve_written == m.curve)
      << "learning curve differs at " << name("krzywa uczenia.svg");
  EXPECT_TRUE(surface_written == m.surface) << "surface differs at " << name("powierzchnia.svg");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outputs,
    testing::Values(Drawn{"", "1", "0.5", {"1", "2", "5"}, "3000", "obrazy", false},
                    Drawn{"--csv", "1", "0.5", {"5"}, "1000000", "z odstepem", false},
                    Drawn{"--arkusz", "1000", "5", {"1"}, "1000000", "z odstepem/i dalej", true}));

}  // namespace
