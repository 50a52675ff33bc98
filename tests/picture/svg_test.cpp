// The shared SVG writer: escaping, round tick values and their labels.
#include "picture/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Escaped {
  const char* text;
  const char* svg;
};

class Escaping : public testing::TestWithParam<Escaped> {};

TEST_P(Escaping, LeavesNothingThatBreaksTheDocument) {
  const Escaped& c = GetParam();
  EXPECT_EQ(xor_picture::escape(c.text), c.svg);
}

INSTANTIATE_TEST_SUITE_P(Table, Escaping,
                         testing::Values(Escaped{"wsp_ucz 0.5", "wsp_ucz 0.5"},
                                         Escaped{"a<b>&c", "a&lt;b&gt;&amp;c"},
                                         Escaped{"\"'", "&quot;&apos;"}, Escaped{"bell\a", "bell?"},
                                         // Polish letters pass as the UTF-8 they are.
                                         Escaped{"współczynnik żółć", "współczynnik żółć"},
                                         Escaped{"", ""}));

struct Encoded {
  std::string bytes;
  const char* text;
};

class Base64 : public testing::TestWithParam<Encoded> {};

// RFC 4648's examples, each length's padding, and bytes with the top bit set.
TEST_P(Base64, EncodesAsTheStandardSays) {
  const Encoded& c = GetParam();
  EXPECT_EQ(xor_picture::base64(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, Base64,
                         testing::Values(Encoded{"", ""}, Encoded{"f", "Zg=="},
                                         Encoded{"fo", "Zm8="}, Encoded{"foo", "Zm9v"},
                                         Encoded{"foob", "Zm9vYg=="}, Encoded{"fooba", "Zm9vYmE="},
                                         Encoded{"foobar", "Zm9vYmFy"},
                                         Encoded{"\xff\xfe\xfd", "//79"},
                                         Encoded{std::string("\0\x80", 2), "AIA="}));

TEST(Document, TextIsEscapedAndTheDocumentClosed) {
  xor_picture::Svg svg(100, 50);
  svg.text(1, 2, "</svg><script>");
  svg.rect_titled(0, 0, 1, 1, "#ffffff", "a & b");
  const std::string s = svg.finish();
  EXPECT_EQ(s.find("<script>"), std::string::npos);
  EXPECT_NE(s.find("&lt;/svg&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_NE(s.find("<title>a &amp; b</title>"), std::string::npos);
  EXPECT_EQ(s.substr(s.size() - 7), "</svg>\n");
}

struct Label {
  int m;
  int e;
  const char* text;
};

class RoundLabels : public testing::TestWithParam<Label> {};

TEST_P(RoundLabels, ReadAsTheirValue) {
  const Label& c = GetParam();
  EXPECT_EQ(xor_picture::round_label(c.m, c.e), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundLabels,
                         testing::Values(Label{0, 3, "0"}, Label{5, 3, "5000"},
                                         Label{15, 4, "150 000"}, Label{1, 6, "1 000 000"},
                                         Label{1, 0, "1"}, Label{5, -1, "0.5"},
                                         Label{-5, -1, "-0.5"}, Label{15, -1, "1.5"},
                                         Label{1, -4, "0.0001"}, Label{1, -5, "1e-5"},
                                         Label{2, -12, "2e-12"}));

std::vector<std::string> named(const std::vector<xor_picture::Tick>& ticks) {
  std::vector<std::string> labels;
  for (const xor_picture::Tick& t : ticks) {
    if (!t.label.empty()) {
      labels.push_back(t.label);
    }
  }
  return labels;
}

struct Ticks {
  double low, high;
  int most;
  bool log;
  std::vector<std::string> labels;
};

void PrintTo(const Ticks& t, std::ostream* os) {
  *os << (t.log ? "log " : "linear ") << t.low << ".." << t.high;
}

class RoundTicks : public testing::TestWithParam<Ticks> {};

TEST_P(RoundTicks, FallOnRoundValuesInside) {
  const Ticks& t = GetParam();
  const std::vector<xor_picture::Tick> ticks =
      t.log ? xor_picture::log_ticks(t.low, t.high, t.most)
            : xor_picture::linear_ticks(t.low, t.high, t.most);
  EXPECT_EQ(named(ticks), t.labels);
  for (const xor_picture::Tick& tick : ticks) {
    EXPECT_GE(tick.value, t.low - std::abs(t.low) * 1e-9);
    EXPECT_LE(tick.value, t.high + std::abs(t.high) * 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundTicks,
    testing::Values(
        Ticks{0, 18384, 7, false, {"0", "5000", "10 000", "15 000"}},
        Ticks{0, 181755, 7, false, {"0", "50 000", "100 000", "150 000"}},
        Ticks{0, 1000000, 7, false, {"0", "200 000", "400 000", "600 000", "800 000", "1 000 000"}},
        Ticks{0, 1, 6, false, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        Ticks{-0.5, 1.5, 5, false, {"-0.5", "0", "0.5", "1", "1.5"}},
        // Below 0.0001 the whole axis in powers of ten, so numbers are written one way.
        Ticks{1e-5, 1, 8, true, {"10⁻⁵", "10⁻⁴", "10⁻³", "10⁻²", "10⁻¹", "10⁰"}},
        Ticks{1e-12, 1, 8, true, {"10⁻¹²", "10⁻¹⁰", "10⁻⁸", "10⁻⁶", "10⁻⁴", "10⁻²", "10⁰"}},
        Ticks{0.0001, 1, 8, true, {"0.0001", "0.001", "0.01", "0.1", "1"}},
        Ticks{2e-6, 5e-5, 9, true, {"2·10⁻⁶", "5·10⁻⁶", "10⁻⁵", "2·10⁻⁵", "5·10⁻⁵"}},
        Ticks{221, 182018, 6, true, {"1000", "10 000", "100 000"}},
        Ticks{221, 4061, 6, true, {"500", "1000", "2000"}}));

TEST(Scales, MapTheDomainOntoThePixels) {
  const xor_picture::LinearScale linear(0, 100, 50, 650);
  EXPECT_DOUBLE_EQ(linear(0), 50);
  EXPECT_DOUBLE_EQ(linear(25), 200);
  const xor_picture::LogScale log(1e-4, 1, 380, 60);  // upwards, as on a page
  EXPECT_DOUBLE_EQ(log(1e-4), 380);
  EXPECT_DOUBLE_EQ(log(1e-2), 220);
  EXPECT_DOUBLE_EQ(log(1), 60);
}

}  // namespace
