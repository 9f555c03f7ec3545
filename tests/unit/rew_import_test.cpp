// REW's filter export read from the files of tests/data/rew, the cookbook biquads against their analogue prototypes,
// and the fit onto the band tables against the nearest entries.
#include "eq/eq_fit.h"
#include "eq/rew_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/value_tables.h"

namespace k7310 {
namespace {

// Reads a data file from the rew folder whole, in binary mode, so that CRLF line ends reach the
// parser as written. A file that cannot be opened fails the expectation with its name.
std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(K7310_TEST_DATA_DIR) + "/rew/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the reader ----

struct FileCase {
  const char* file;
  std::vector<int> filterLines;   // lines of the filters kept, in order
  std::vector<int> leftOutLines;  // lines of the filters left out, in order
  std::vector<int> errorLines;
};

TEST(RewFilters, EachDataFileGivesItsFiltersLeftOutAndErrors) {
  const std::vector<FileCase> cases = {
      {"peaks.txt", {10, 11, 12, 13}, {}, {}},
      {"shelves.txt", {10, 11, 12, 13, 14, 15}, {}, {}},
      {"many.txt", {10, 12, 13, 15, 17, 18}, {11, 14, 16, 19, 20}, {}},
      {"off_none.txt", {12}, {10, 13}, {}},
      {"decimal_commas.txt", {10, 11, 12}, {}, {}},
      {"damaged.txt", {10, 13}, {}, {11, 12}},
      {"crlf_overlapping.txt", {10, 11, 12}, {}, {}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const RewFilterFile f = ParseRewFilters(ReadData(c.file));
    std::vector<int> lines, leftOut, errors;
    for (const RewFilter& r : f.filters) lines.push_back(r.line);
    for (const RewLeftOut& r : f.leftOut) leftOut.push_back(r.line);
    for (const RewLineError& e : f.errors) errors.push_back(e.line);
    EXPECT_EQ(lines, c.filterLines);
    EXPECT_EQ(leftOut, c.leftOutLines);
    EXPECT_EQ(errors, c.errorLines);
  }
}

TEST(RewFilters, ReadsValuesShelfShapesAndDecimalCommas) {
  const RewFilterFile peaks = ParseRewFilters(ReadData("peaks.txt"));
  ASSERT_EQ(peaks.filters.size(), 4u);
  EXPECT_EQ(peaks.filters[2].number, 3);
  EXPECT_EQ(peaks.filters[2].kind, RewFilterKind::Peak);
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the text must give these values
  // exactly.
  EXPECT_DOUBLE_EQ(peaks.filters[2].fcHz, 1079.0);
  EXPECT_DOUBLE_EQ(peaks.filters[2].gainDb, 4.7);
  EXPECT_DOUBLE_EQ(peaks.filters[2].q, 2.707);

  const RewFilterFile commas = ParseRewFilters(ReadData("decimal_commas.txt"));
  ASSERT_EQ(commas.filters.size(), 3u);
  // The file writes its decimals with commas, and they come back as the same doubles a decimal
  // point would give.
  EXPECT_DOUBLE_EQ(commas.filters[0].fcHz, 39.5);
  EXPECT_DOUBLE_EQ(commas.filters[0].gainDb, -6.7);
  EXPECT_DOUBLE_EQ(commas.filters[0].q, 4.92);
  EXPECT_EQ(commas.filters[2].kind, RewFilterKind::HighShelf);

  // LS (S 1), HS 6dB (S 0.5), LSC and HSC by Q, LS 12dB (S 1), PK.
  const RewFilterFile shelves = ParseRewFilters(ReadData("shelves.txt"));
  ASSERT_EQ(shelves.filters.size(), 6u);
  const std::vector<RewFilterKind> kinds = {RewFilterKind::LowShelf, RewFilterKind::HighShelf, RewFilterKind::LowShelf,
                                            RewFilterKind::HighShelf, RewFilterKind::LowShelf, RewFilterKind::Peak};
  // A filter given by its slope has q 0 and one given by its Q has slope 0; the peak has neither
  // slope, so 0.0 marks a parameter that is absent.
  const std::vector<double> slopes = {1.0, 0.5, 0.0, 0.0, 1.0, 0.0};
  const std::vector<double> qs = {0.0, 0.0, 0.9, 0.707, 0.0, 3.0};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(shelves.filters[i].kind, kinds[i]) << i;
    EXPECT_DOUBLE_EQ(shelves.filters[i].shelfSlope, slopes[i]) << i;
    EXPECT_DOUBLE_EQ(shelves.filters[i].q, qs[i]) << i;
  }
  // type keeps the shape as written, so "HS 6dB" stays distinguishable from a plain HS even though
  // both read as HighShelf.
  EXPECT_EQ(shelves.filters[1].type, "HS 6dB");
}

TEST(RewFilters, LeftOutFiltersSayWhy) {
  const RewFilterFile many = ParseRewFilters(ReadData("many.txt"));
  ASSERT_EQ(many.leftOut.size(), 5u);
  // Reasons are matched by a word they contain, not by their whole text.
  EXPECT_NE(many.leftOut[0].reason.find("notch"), std::string::npos);
  EXPECT_NE(many.leftOut[1].reason.find("crossover"), std::string::npos);
  EXPECT_NE(many.leftOut[2].reason.find("all-pass"), std::string::npos);
  EXPECT_NE(many.leftOut[3].reason.find("six"), std::string::npos);
  EXPECT_EQ(many.leftOut[3].number, 10);
  EXPECT_NE(many.leftOut[4].reason.find("modal"), std::string::npos);
  const RewFilterFile off = ParseRewFilters(ReadData("off_none.txt"));
  ASSERT_EQ(off.leftOut.size(), 2u);
  EXPECT_EQ(off.leftOut[1].reason, "switched off");
}

TEST(RewFilters, RefusesWhatItCannotRead) {
  struct Case {
    std::string text;
    int errorLine;
    const char* says;
  };
  const std::string head = "Filter Settings file\n";
  const std::vector<Case> cases = {
      {"", 0, "no filter lines"},
      {"just some text\nmore\n", 0, "no filter lines"},
      {head + "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1e2\n", 2, "unreadable number"},
      {head + "Filter 1: ON PK Fc 1.000,5 Hz Gain -3 dB Q 2\n", 2, "unreadable number"},
      {head + "Filter 1: MAYBE PK Fc 100 Hz Gain -3 dB Q 2\n", 2, "ON or OFF"},
      {head + "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2 BW 3\n", 2, "unexpected"},
      {head + "Filter 1: ON PK Fc 100 Hz Fc 200 Hz Gain -3 dB Q 2\n", 2, "twice"},
      {head + "Filter 1: ON PK Fc 0 Hz Gain -3 dB Q 2\n", 2, "Fc outside"},
      {head + "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 0\n", 2, "Q outside"},
      {head + "Filter 1: ON LSC Fc 100 Hz Gain -3 dB\n", 2, "no Q"},
      {head + "Filter 1: ON LS 6dB Fc 100 Hz Gain -3 dB Q 0.7\n", 2, "both"},
      {head + "Filter 1 ON PK Fc 100 Hz Gain -3 dB Q 2\n", 2, "Filter N:"},
      {head + "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\nsome trailing words\n", 3, "not a filter line"},
      {head + "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n" + std::string(2000, 'x') + "\n", 3, "longer"},
      {std::string(kMaxRewFileBytes + 1, '\n'), 0, "larger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const RewFilterFile f = ParseRewFilters(c.text);
    ASSERT_FALSE(f.Ok());
    EXPECT_EQ(f.errors[0].line, c.errorLine);
    EXPECT_NE(f.errors[0].what.find(c.says), std::string::npos) << f.errors[0].what;
  }
}

// ---- the cookbook biquads ----

// |H|^2 in dB of the analogue prototypes the cookbook maps by the bilinear transform, at the prewarped frequency:
// computed here from the prototypes' formulas, not from coefficients.
double PrototypeDb(const CookbookFilter& f, double hz, double rate) {
  // A is 10^(gain/40), and w is the prewarped frequency relative to Fc, so w is 1 at Fc.
  const double A = std::pow(10.0, f.gainDb / 40.0);
  const double w = std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * f.fcHz / rate);
  const double w2 = w * w;
  double num = 0.0, den = 0.0;
  if (f.shape == CookbookShape::Peak) {
    // At w = 1 the ratio is (A/Q)^2 / (1/(A Q))^2 = A^4, and 10 log10 A^4 = 40 log10 A, which is
    // the gain.
    num = (1.0 - w2) * (1.0 - w2) + (A * w / f.q) * (A * w / f.q);
    den = (1.0 - w2) * (1.0 - w2) + (w / (A * f.q)) * (w / (A * f.q));
  } else {
    // With a slope S instead of a Q, 1/Q^2 = (A + 1/A)(1/S - 1) + 2. For example, S = 1 gives 2,
    // which is Q 0.707 whatever the gain.
    const double invQ2 = f.q > 0.0 ? 1.0 / (f.q * f.q) : (A + 1.0 / A) * (1.0 / f.shelfSlope - 1.0) + 2.0;
    const double lo = (A - w2) * (A - w2) + A * invQ2 * w2;        // |A + (sqrt A / Q) s + s^2|^2
    const double hi = (1.0 - A * w2) * (1.0 - A * w2) + A * invQ2 * w2;  // |1 + (sqrt A / Q) s + A s^2|^2
    // For a low shelf, w = 0 gives A^2 · A^2 / 1, the full gain, and a large w gives A^2 · w^4 /
    // (A^2 w^4), which is 0 dB. At w = 1 the terms lo and hi are equal, which leaves A^2, half the
    // gain. The high shelf swaps lo and hi.
    num = A * A * (f.shape == CookbookShape::LowShelf ? lo : hi);
    den = f.shape == CookbookShape::LowShelf ? hi : lo;
  }
  return 10.0 * std::log10(num / den);
}

TEST(CookbookBiquad, MatchesTheAnaloguePrototypesAndTheirKnownPoints) {
  const std::vector<CookbookFilter> filters = {
      {CookbookShape::Peak, 1000.0, 6.0, 1.0, 1.0},     {CookbookShape::Peak, 63.0, -12.0, 8.0, 1.0},
      {CookbookShape::Peak, 15000.0, 4.5, 0.7, 1.0},    {CookbookShape::LowShelf, 120.0, 8.0, 0.0, 1.0},
      {CookbookShape::LowShelf, 300.0, -5.0, 0.0, 0.5}, {CookbookShape::HighShelf, 6000.0, -9.0, 0.0, 1.3},
      {CookbookShape::HighShelf, 2000.0, 3.0, 0.9, 1.0},
  };
  // Two rates give the prewarping two different tangents, so a formula that ignores the rate would
  // fail one of them.
  for (double rate : {48000.0, 96000.0}) {
    for (const CookbookFilter& f : filters) {
      SCOPED_TRACE(testing::Message() << int(f.shape) << " " << f.fcHz << " Hz at " << rate);
      const Biquad s = CookbookCoefficients(f, rate);
      for (double hz : {20.0, 50.0, 200.0, 999.0, 1000.0, 3000.0, 10000.0, 19000.0})
        EXPECT_NEAR(CookbookLevelDb(s, hz, rate), PrototypeDb(f, hz, rate), 1e-9) << hz;
      // The peak's level at Fc is its gain; a shelf is half its gain at Fc, and its gain at the far end.
      const double atFc = CookbookLevelDb(s, f.fcHz, rate);
      EXPECT_NEAR(atFc, f.shape == CookbookShape::Peak ? f.gainDb : f.gainDb / 2.0, 1e-7);
      if (f.shape == CookbookShape::LowShelf) {
        // 0.5 Hz stands in for DC and 0.9999 of Nyquist for the top end. Neither is the true
        // limit, hence the 0.01 dB tolerance.
        EXPECT_NEAR(CookbookLevelDb(s, 0.5, rate), f.gainDb, 0.01);
        EXPECT_NEAR(CookbookLevelDb(s, rate / 2.0 * 0.9999, rate), 0.0, 0.01);
      }
      if (f.shape == CookbookShape::HighShelf) {
        EXPECT_NEAR(CookbookLevelDb(s, rate / 2.0 * 0.9999, rate), f.gainDb, 0.01);
        EXPECT_NEAR(CookbookLevelDb(s, 0.5, rate), 0.0, 0.01);
      }
    }
  }
  // A hand-computed point: +6 dB, Q 1 at 1 kHz, seen at 2 kHz at 48 kHz. w = tan(pi/24) / tan(pi/48) = 2.0086...,
  // A = 10^0.15; the level is 10 log10 of ((1 - w^2)^2 + (A w)^2) / ((1 - w^2)^2 + (w / A)^2) = 1.8660 dB.
  EXPECT_NEAR(CookbookLevelDb(CookbookCoefficients(filters[0], 48000.0), 2000.0, 48000.0), 1.8660, 5e-4);
}

// ---- the fit ----

// A small generator of its own so that the sets are the same on every machine.
struct Lcg {
  // A 64-bit linear congruential state. Next keeps its top 53 bits and divides by 2^53, giving a
  // double in [0, 1).
  std::uint64_t s;
  double Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  double Between(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

std::vector<CookbookFilter> RandomSet(Lcg& r) {
  std::vector<CookbookFilter> set;
  // Next() * 4 lies in [0, 4), so a set holds 3 to 6 filters.
  const int n = 3 + static_cast<int>(r.Next() * 4);
  for (int i = 0; i < n; ++i) {
    CookbookFilter f;
    const double kind = r.Next();
    // Roughly 70% peaks and 15% each of low and high shelves.
    f.shape = kind < 0.7 ? CookbookShape::Peak : kind < 0.85 ? CookbookShape::LowShelf : CookbookShape::HighShelf;
    // Fc runs from 25 Hz up to 25 · 2^9.5, about 18.1 kHz, spread evenly in octaves.
    f.fcHz = 25.0 * std::pow(2.0, r.Between(0.0, 9.5));
    f.gainDb = std::round(r.Between(-12.0, 8.0) * 10.0) / 10.0;
    // Q is spread evenly in log between 0.5 and 10, kept to three decimals. Shelves get Q 0, so
    // their slope of 1 is what counts.
    f.q = f.shape == CookbookShape::Peak ? std::round(std::exp(r.Between(std::log(0.5), std::log(10.0))) * 1000) / 1000
                                         : 0.0;
    f.shelfSlope = 1.0;
    set.push_back(f);
  }
  return set;
}

TEST(EqFit, NeverWorseThanTheNearestEntriesAndItsFiguresAreTheGrids) {
  // A fixed seed, so the same 20 sets are checked on every run.
  Lcg r{25};
  for (int k = 0; k < 20; ++k) {
    const std::vector<CookbookFilter> set = RandomSet(r);
    const FitResult fit = FitToTables(set);
    SCOPED_TRACE(k);
    EXPECT_LE(fit.fittedFigures.maxDb, fit.nearestFigures.maxDb);
    // The figures the fit reports must be those of the grids it returns, recomputed by Deviation
    // at kDefaultFitRateHz.
    const FitFigures again = Deviation(set, fit.fitted, kDefaultFitRateHz);
    EXPECT_NEAR(again.maxDb, fit.fittedFigures.maxDb, 1e-9);
    EXPECT_NEAR(again.rmsDb, fit.fittedFigures.rmsDb, 1e-9);
    EXPECT_NEAR(Deviation(set, fit.nearest, kDefaultFitRateHz).maxDb, fit.nearestFigures.maxDb, 1e-9);
    // Bands past the ones used must be type 0 at a 0 dB gain entry, so they leave the response
    // flat.
    for (int b = fit.used; b < kBandsPerChannel; ++b) {
      EXPECT_EQ(fit.fitted[b].type, 0);
      EXPECT_DOUBLE_EQ(EqGainTable[fit.fitted[b].gainIndex], 0.0);
    }
  }
}

TEST(EqFit, OverlappingFiltersFitBetterThanRounding) {
  const RewFilterFile f = ParseRewFilters(ReadData("crlf_overlapping.txt"));
  ASSERT_TRUE(f.Ok());
  const FitResult fit = FitToTables(AsCookbook(f.filters));
  EXPECT_EQ(fit.used, 3);
  // 116.5 and 131.5 Hz fall between entries and Q 0.5 between 0.4 and 0.6: rounding alone leaves more than a decibel.
  EXPECT_GT(fit.nearestFigures.maxDb, 1.0) << fit.fittedFigures.maxDb;
  // The fit must cut the nearest entries' worst deviation by at least 15%, not just match it.
  EXPECT_LT(fit.fittedFigures.maxDb, 0.85 * fit.nearestFigures.maxDb);
  EXPECT_LT(fit.fittedFigures.rmsDb, fit.nearestFigures.rmsDb);
}

TEST(EqFit, FiltersOnTheTablesStayWhereTheyAre) {
  // 1000 Hz, 2.0 and -6.0 dB are entries: the nearest entries are exact and the fit keeps them.
  const std::vector<CookbookFilter> set = {{CookbookShape::Peak, 1000.0, -6.0, 2.0, 1.0},
                                           {CookbookShape::LowShelf, 102.0, 4.0, 0.0, kUnitShelfSlope}};
  // The rate is given here rather than left to the default.
  const FitResult fit = FitToTables(set, 96000.0);
  EXPECT_LT(fit.nearestFigures.maxDb, 1e-9);
  // When the nearest entries are already exact, the fit must leave every field of every band as it
  // is.
  EXPECT_EQ(fit.fitted, fit.nearest);
  EXPECT_EQ(fit.fitted[0].type, 0);
  EXPECT_EQ(fit.fitted[1].type, 1);
  EXPECT_DOUBLE_EQ(FreqTable[fit.fitted[1].freqIndex], 102.0);
}

}  // namespace
}  // namespace k7310
