// Cookbook biquads and the search over the band tables. See eq/eq_fit.h.
#include "eq/eq_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "eq/fast_log.h"
#include "protocol/value_tables.h"

namespace k7310 {

namespace {

constexpr double kGridLowHz = 20.0;
constexpr double kGridHighHz = 20000.0;
constexpr int kGridPointsPerOctave = 48;
constexpr int kMaxRounds = 60;
constexpr int kFlatGainIndex = 120;  // 0 dB in EqGainTable
constexpr double kDbPerLn = 10.0 / std::numbers::ln10;  // 10 log10 x = kDbPerLn ln x

// The sin^2(w/2) of every grid point and its square.
struct Grid {
  std::vector<double> phi, phi2;
};

Grid MakeGrid(double rateHz) {
  Grid g;
  const int steps = static_cast<int>(std::floor(std::log2(kGridHighHz / kGridLowHz) * kGridPointsPerOctave));
  for (int i = 0; i <= steps + 1; ++i) {
    const double hz = i <= steps ? kGridLowHz * std::exp2(static_cast<double>(i) / kGridPointsPerOctave) : kGridHighHz;
    const double s = std::sin(std::numbers::pi * hz / rateHz);
    g.phi.push_back(s * s);
    g.phi2.push_back(s * s * s * s);
  }
  return g;
}

// The polynomial in phi of |H|^2's numerator and denominator (a0 = 1).
struct PowerPolynomial {
  double n0, n1, n2, d0, d1, d2;
};

PowerPolynomial Polynomial(const Biquad& s) {
  return {(s.b0 + s.b1 + s.b2) * (s.b0 + s.b1 + s.b2), 4.0 * (s.b0 * s.b1 + 4.0 * s.b0 * s.b2 + s.b1 * s.b2),
          16.0 * s.b0 * s.b2, (1.0 + s.a1 + s.a2) * (1.0 + s.a1 + s.a2), 4.0 * (s.a1 + 4.0 * s.a2 + s.a1 * s.a2),
          16.0 * s.a2};
}

double PolynomialDb(const PowerPolynomial& p, double phi, double phi2) {
  const double num = p.n0 - p.n1 * phi + p.n2 * phi2;
  const double den = p.d0 - p.d1 * phi + p.d2 * phi2;
  const double r = num / den;
  // The cookbook's sections never reach 0 or infinity at a grid point; FastLog wants a positive normal number.
  return kDbPerLn * (r >= 1e-300 && r <= 1e300 ? FastLog(r) : std::log(std::max(r, 1e-300)));
}

// PolynomialDb for the search's inner loop: the table's bands (gains -24..+12 dB) keep the ratio a positive normal
// number at every grid point.
inline double GridDb(const PowerPolynomial& p, double phi, double phi2) {
  return kDbPerLn * FastLog((p.n0 - p.n1 * phi + p.n2 * phi2) / (p.d0 - p.d1 * phi + p.d2 * phi2));
}

void LevelsDb(const Biquad& s, const Grid& g, std::vector<double>& out) {
  const PowerPolynomial p = Polynomial(s);
  out.resize(g.phi.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = PolynomialDb(p, g.phi[i], g.phi2[i]);
}

Biquad CoefficientsOf(const UnitBand& b, double rateHz) { return CookbookCoefficients(UnitBandFilter(b), rateHz); }

struct Score {
  double max = 0.0;
  double sumSq = 0.0;
  double sumP = 0.0;  // sum of e^8: a smooth stand-in for the largest difference
  void Add(double e) {
    max = std::max(max, std::abs(e));
    const double e2 = e * e;
    sumSq += e2;
    sumP += e2 * e2 * e2 * e2;
  }
};

enum class Aim { Smooth, Largest };

// Largest: not worse at the largest difference, and better at that or at the sum of squares. Smooth: a smaller sum
// of eighth powers, which moves the bands where the largest difference alone sits on a plateau.
bool Better(Aim aim, const Score& a, const Score& b) {
  if (aim == Aim::Smooth) return a.sumP < b.sumP;
  return a.max <= b.max && (a.max < b.max || a.sumSq < b.sumSq);
}

Score ScoreOf(const std::vector<double>& err) {
  Score s;
  for (double e : err) s.Add(e);
  return s;
}

FitFigures Figures(const Score& s, std::size_t n) { return {s.max, std::sqrt(s.sumSq / static_cast<double>(n))}; }

// Target minus nothing: the summed level of the filters over the grid.
std::vector<double> TargetLevels(const std::vector<CookbookFilter>& filters, const Grid& g, double rateHz) {
  std::vector<double> total(g.phi.size(), 0.0), one;
  for (const CookbookFilter& f : filters) {
    LevelsDb(CookbookCoefficients(f, rateHz), g, one);
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += one[i];
  }
  return total;
}

struct Move {
  int freq, q, gain;
};

std::vector<Move> Moves(bool usesQ, bool wide) {
  std::vector<Move> m;
  for (int step : {1, 2, 4, 8}) {
    if (!wide && step > 2) break;
    for (int sign : {-1, 1}) {
      m.push_back({sign * step, 0, 0});
      m.push_back({0, 0, sign * step});
      if (usesQ) m.push_back({0, sign * step, 0});
    }
  }
  for (int a : {-1, 1})
    for (int b : {-1, 1}) {
      m.push_back({a, 0, b});
      if (usesQ) {
        m.push_back({a, b, 0});
        m.push_back({0, a, b});
      }
    }
  return m;
}

UnitBand Nearest(const CookbookFilter& f) {
  UnitBand b;
  b.type = f.shape == CookbookShape::Peak ? 0 : f.shape == CookbookShape::LowShelf ? 1 : 2;
  b.freqIndex = NearestIndex(FreqTable, std::clamp(f.fcHz, kFreqRangeHz.low, kFreqRangeHz.high));
  if (f.shape == CookbookShape::Peak) b.qIndex = NearestIndex(QTable, std::clamp(f.q, kQRange.low, kQRange.high));
  b.gainIndex = NearestIndex(EqGainTable, std::clamp(f.gainDb, kEqGainRangeDb.low, kEqGainRangeDb.high));
  return b;
}

ChannelBands FlatBands() {
  ChannelBands bands{};
  for (int b = 0; b < kBandsPerChannel; ++b) bands[b] = {0, kBandStartFreq[b], 4, kFlatGainIndex};
  return bands;
}

// Coordinate descent from bands whose levels and error (unit - target) are given; updates them and counts passes.
ChannelBands Descend(Aim aim, ChannelBands bands, std::vector<std::vector<double>>& levels, std::vector<double>& err,
                     Score& current, const Grid& g, double rateHz, int used, int& rounds) {
  const std::size_t n = err.size();
  static const std::vector<Move> wideMoves[2] = {Moves(false, true), Moves(true, true)};
  static const std::vector<Move> nearMoves[2] = {Moves(false, false), Moves(true, false)};
  const auto& moves = aim == Aim::Smooth ? nearMoves : wideMoves;
  std::vector<double> rest(n), trial(n), bestLevels(n);
  current = ScoreOf(err);
  bool improved = true;
  for (int pass = 0; improved && pass < kMaxRounds; ++pass) {
    improved = false;
    ++rounds;
    for (int b = 0; b < used; ++b) {
      for (std::size_t i = 0; i < n; ++i) rest[i] = err[i] - levels[b][i];
      const UnitBand start = bands[b];
      UnitBand best = start;
      Score bestScore = current;
      for (const Move& m : moves[start.type == 0 ? 1 : 0]) {
        const UnitBand c{start.type, start.freqIndex + m.freq, start.qIndex + m.q, start.gainIndex + m.gain};
        if (c.freqIndex < 0 || c.freqIndex > kMaxFreqIndex || c.qIndex < 0 || c.qIndex > kMaxQIndex ||
            c.gainIndex < 0 || c.gainIndex > kMaxEqGainIndex)
          continue;
        const PowerPolynomial p = Polynomial(CoefficientsOf(c, rateHz));
        // Two loops: the first, without branches, vectorises.
        for (std::size_t i = 0; i < n; ++i) trial[i] = GridDb(p, g.phi[i], g.phi2[i]);
        Score s;
        for (std::size_t i = 0; i < n; ++i) s.Add(rest[i] + trial[i]);
        if (Better(aim, s, bestScore)) {
          best = c;
          bestScore = s;
          bestLevels.swap(trial);
        }
      }
      if (best == start) continue;
      bands[b] = best;
      levels[b] = bestLevels;
      for (std::size_t i = 0; i < n; ++i) err[i] = rest[i] + levels[b][i];
      current = bestScore;
      improved = true;
    }
  }
  return bands;
}

}  // namespace

Biquad CookbookCoefficients(const CookbookFilter& f, double rateHz) {
  const double A = std::pow(10.0, f.gainDb / 40.0);
  const double w0 = 2.0 * std::numbers::pi * f.fcHz / rateHz;
  const double cw = std::cos(w0);
  const double sw = std::sin(w0);
  if (f.shape == CookbookShape::Peak) {
    const double alpha = sw / (2.0 * f.q);
    const double a0 = 1.0 + alpha / A;
    return {(1.0 + alpha * A) / a0, -2.0 * cw / a0, (1.0 - alpha * A) / a0, -2.0 * cw / a0, (1.0 - alpha / A) / a0};
  }
  // A shelf by its Q, else by its slope S: 1 / Q = sqrt((A + 1/A)(1/S - 1) + 2).
  const double byQ = f.q > 0.0 ? 1.0 / f.q : std::sqrt(std::max(0.0, (A + 1.0 / A) * (1.0 / f.shelfSlope - 1.0) + 2.0));
  const double alpha = sw / 2.0 * byQ;
  return ShelfBiquad(f.shape == CookbookShape::LowShelf, A, cw, alpha);
}

double CookbookLevelDb(const Biquad& s, double hz, double rateHz) {
  const double sn = std::sin(std::numbers::pi * hz / rateHz);
  return PolynomialDb(Polynomial(s), sn * sn, sn * sn * sn * sn);
}

CookbookFilter UnitBandFilter(const UnitBand& b) {
  CookbookFilter f;
  f.shape = b.type == 1 ? CookbookShape::LowShelf : b.type == 2 ? CookbookShape::HighShelf : CookbookShape::Peak;
  f.fcHz = FreqTable[std::clamp(b.freqIndex, 0, kMaxFreqIndex)];
  f.gainDb = EqGainTable[std::clamp(b.gainIndex, 0, kMaxEqGainIndex)];
  f.q = f.shape == CookbookShape::Peak ? QTable[std::clamp(b.qIndex, 0, kMaxQIndex)] : 0.0;
  f.shelfSlope = kUnitShelfSlope;
  return f;
}

FitFigures Deviation(const std::vector<CookbookFilter>& filters, const ChannelBands& bands, double rateHz) {
  const Grid g = MakeGrid(rateHz);
  std::vector<double> err = TargetLevels(filters, g, rateHz), one;
  for (double& e : err) e = -e;
  for (const UnitBand& b : bands) {
    LevelsDb(CoefficientsOf(b, rateHz), g, one);
    for (std::size_t i = 0; i < err.size(); ++i) err[i] += one[i];
  }
  return Figures(ScoreOf(err), err.size());
}

FitResult FitToTables(const std::vector<CookbookFilter>& filters, double rateHz) {
  FitResult r;
  const std::vector<CookbookFilter> used(filters.begin(),
                                         filters.begin() + std::min<std::size_t>(filters.size(), kBandsPerChannel));
  r.used = static_cast<int>(used.size());
  r.nearest = FlatBands();
  for (int b = 0; b < r.used; ++b) r.nearest[b] = Nearest(used[b]);
  r.fitted = r.nearest;

  const Grid g = MakeGrid(rateHz);
  const std::size_t n = g.phi.size();
  // err = unit - target over the grid; levels[b] the level of band b as it stands.
  std::vector<double> err = TargetLevels(used, g, rateHz);
  for (double& e : err) e = -e;
  std::vector<std::vector<double>> levels(r.used);
  for (int b = 0; b < r.used; ++b) {
    LevelsDb(CoefficientsOf(r.fitted[b], rateHz), g, levels[b]);
    for (std::size_t i = 0; i < n; ++i) err[i] += levels[b][i];
  }
  Score current = ScoreOf(err);
  r.nearestFigures = Figures(current, n);

  // A smooth descent first, the largest difference from there; from the nearest entries too only when that ends worse
  // than they started.
  const Score atNearest = current;
  std::vector<std::vector<double>> nearestLevels = levels;
  std::vector<double> nearestErr = err;
  const ChannelBands smooth = Descend(Aim::Smooth, r.fitted, levels, err, current, g, rateHz, r.used, r.rounds);
  r.fitted = Descend(Aim::Largest, smooth, levels, err, current, g, rateHz, r.used, r.rounds);
  if (!Better(Aim::Largest, current, atNearest) && current.max > atNearest.max) {
    current = atNearest;
    r.fitted = Descend(Aim::Largest, r.nearest, nearestLevels, nearestErr, current, g, rateHz, r.used, r.rounds);
  }
  r.fittedFigures = Figures(current, n);
  return r;
}

}  // namespace k7310
