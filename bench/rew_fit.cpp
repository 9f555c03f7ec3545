// bench_rew_fit: the fit of REW's filters onto the band tables, over filter sets generated at random within the
// unit's ranges (a fixed seed: every run sees the same sets). Three kinds of set, equally many: peaks spread over the
// range, peaks overlapping within an octave and a half, and peaks with a low and a high shelf (REW's LS/HS, slope 1).
// Values carry REW's precision (Fc to four digits, gain to 0.1 dB, Q to three decimals).
//
// Prints, for nearest-entry rounding and for the fit, the median and 95th percentile of the largest difference and
// of the RMS difference (dB, cookbook biquads at 48 kHz, 20 Hz .. 20 kHz), the median ratio fitted / nearest of the
// largest difference, the share of sets fitted within 0.5 dB, and the CPU time of one fit (median and largest; one
// thread).
//   bench_rew_fit [SETS]   (default 300)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "eq/eq_fit.h"

namespace k7310 {
namespace {

struct Lcg {
  std::uint64_t s;
  double Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  double Between(double lo, double hi) { return lo + (hi - lo) * Next(); }
};

double FourDigits(double v) {
  const double scale = std::pow(10.0, 3 - std::floor(std::log10(v)));
  return std::round(v * scale) / scale;
}

CookbookFilter Peak(Lcg& r, double lowHz, double highHz) {
  CookbookFilter f;
  f.fcHz = FourDigits(lowHz * std::pow(highHz / lowHz, r.Next()));
  f.gainDb = std::round(r.Between(-12.0, 8.0) * 10.0) / 10.0;
  f.q = std::round(std::exp(r.Between(std::log(0.5), std::log(10.0))) * 1000.0) / 1000.0;
  return f;
}

std::vector<CookbookFilter> MakeSet(Lcg& r, int kind) {
  std::vector<CookbookFilter> set;
  if (kind == 0) {
    for (int i = 0; i < 6; ++i) set.push_back(Peak(r, 20.0, 20000.0));
  } else if (kind == 1) {
    const double low = 25.0 * std::pow(2.0, r.Between(0.0, 8.5));
    for (int i = 0; i < 6; ++i) set.push_back(Peak(r, low, low * 2.83));
  } else {
    for (int i = 0; i < 4; ++i) set.push_back(Peak(r, 20.0, 20000.0));
    CookbookFilter ls{CookbookShape::LowShelf, FourDigits(r.Between(40.0, 300.0)),
                      std::round(r.Between(-8.0, 8.0) * 10.0) / 10.0, 0.0, 1.0};
    CookbookFilter hs{CookbookShape::HighShelf, FourDigits(r.Between(2000.0, 12000.0)),
                      std::round(r.Between(-8.0, 8.0) * 10.0) / 10.0, 0.0, 1.0};
    set.push_back(ls);
    set.push_back(hs);
  }
  return set;
}

// The thread's CPU time in milliseconds: the fit's own work, whatever else the machine runs.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace
}  // namespace k7310

int main(int argc, char** argv) {
  using namespace k7310;
  const int sets = argc > 1 ? std::atoi(argv[1]) : 300;
  if (sets < 3) return 2;
  const char* kinds[] = {"spread peaks", "overlapping peaks", "peaks and shelves", "all"};
  std::vector<std::vector<double>> nearMax(4), nearRms(4), fitMax(4), fitRms(4), ratio(4), ms(4);
  Lcg r{7310};
  for (int k = 0; k < sets; ++k) {
    const int kind = k % 3;
    const std::vector<CookbookFilter> set = MakeSet(r, kind);
    const double t0 = CpuMs();
    const FitResult fit = FitToTables(set);
    const double t1 = CpuMs();
    for (int g : {kind, 3}) {
      nearMax[g].push_back(fit.nearestFigures.maxDb);
      nearRms[g].push_back(fit.nearestFigures.rmsDb);
      fitMax[g].push_back(fit.fittedFigures.maxDb);
      fitRms[g].push_back(fit.fittedFigures.rmsDb);
      ratio[g].push_back(fit.nearestFigures.maxDb > 0 ? fit.fittedFigures.maxDb / fit.nearestFigures.maxDb : 1.0);
      ms[g].push_back(t1 - t0);
    }
  }
  std::printf("%-18s %5s | %-21s | %-21s | %6s %7s | %-15s\n", "sets", "n", "nearest max/rms dB", "fitted max/rms dB",
              "ratio", "<=0.5dB", "fit CPU ms");
  std::printf("%-18s %5s | %-21s | %-21s | %6s %7s | %-15s\n", "", "", "median, 95%", "median, 95%", "median",
              "share", "median, max");
  for (int g = 0; g < 4; ++g) {
    const auto within = std::count_if(fitMax[g].begin(), fitMax[g].end(), [](double v) { return v <= 0.5; });
    std::printf("%-18s %5zu | %4.2f %5.2f / %4.2f %4.2f | %4.2f %5.2f / %4.2f %4.2f | %6.2f %6.0f%% | %6.1f %7.1f\n",
                kinds[g], fitMax[g].size(), Quantile(nearMax[g], 0.5), Quantile(nearMax[g], 0.95),
                Quantile(nearRms[g], 0.5), Quantile(nearRms[g], 0.95), Quantile(fitMax[g], 0.5),
                Quantile(fitMax[g], 0.95), Quantile(fitRms[g], 0.5), Quantile(fitRms[g], 0.95),
                Quantile(ratio[g], 0.5), 100.0 * static_cast<double>(within) / static_cast<double>(fitMax[g].size()),
                Quantile(ms[g], 0.5), Quantile(ms[g], 1.0));
  }
  return 0;
}
