/*
 * Keeps the search answers as a byte matrix of port by device index, turns the hits into numbered
 * entries and memo lines, and works out a sweep's percent. ListSearchResults walks rows, then
 * columns within a row, so entry numbers follow that order; SearchMemoLines then appends each
 * entry to the line it was given. Mark drops out-of-range cells and At reads them as no hit, so
 * neither touches memory outside the matrix.
 */
#include "device/search.h"

#include <algorithm>

namespace k7310 {

namespace {

bool InMatrix(int row, int col) {
  return row >= 0 && row < kSearchRows && col >= 0 && col < kSearchCols;
}

// Row-major offset with no range check: row 3, col 5 gives 3 * 256 + 5 = 773. Callers check with
// InMatrix first, or stay inside 0..kStartupClearLast.
std::size_t Cell(int row, int col) {
  return static_cast<std::size_t>(row) * kSearchCols + static_cast<std::size_t>(col);
}

// Trunc(a / b) for the progress bar; P = 0 means nothing is swept, so nothing is done yet.
int Percent(long long numerator, long long denominator) {
  return denominator <= 0 ? 0 : static_cast<int>(numerator / denominator);
}

}  // namespace

SearchHits::SearchHits() : cells_(static_cast<std::size_t>(kSearchRows) * kSearchCols, 0) {}

void SearchHits::Mark(int row, int col) {
  if (InMatrix(row, col)) cells_[Cell(row, col)] = 1;
}

double SearchHits::At(int row, int col) const {
  return InMatrix(row, col) && cells_[Cell(row, col)] != 0 ? 1.0 : 0.0;
}

void SearchHits::ClearAll() { std::fill(cells_.begin(), cells_.end(), std::uint8_t{0}); }

void SearchHits::ClearStartupArea() {
  for (int row = 0; row <= kStartupClearLast; ++row) {
    for (int col = 0; col <= kStartupClearLast; ++col) cells_[Cell(row, col)] = 0;
  }
}

std::vector<SearchEntry> ListSearchResults(const SearchHits& hits, int maxRow, int maxCol) {
  std::vector<SearchEntry> out;
  // Clamping lets a caller ask for more than the matrix holds; a negative bound lists nothing.
  const int lastRow = std::min(maxRow, kSearchRows - 1);
  const int lastCol = std::min(maxCol, kSearchCols - 1);
  for (int row = 0; row <= lastRow; ++row) {
    for (int col = 0; col <= lastCol; ++col) {
      if (!hits.IsHit(row, col)) continue;
      // The 1-based number of the entry about to be added; column 0 lists as device ID 1.
      const int n = static_cast<int>(out.size()) + 1;
      // Entry n goes to line n / 5, so line 0 takes entries 1..4 and the others five each.
      out.push_back({n / 5, row, col + 1});
    }
  }
  return out;
}

std::vector<std::string> SearchMemoLines(const std::vector<SearchEntry>& entries,
                                         const std::function<std::string(int port)>& portName,
                                         const SearchWords& words) {
  std::vector<std::string> lines;
  for (const SearchEntry& e : entries) {
    // Lines only ever grow one at a time here, because ListSearchResults numbers its entries
    // without gaps.
    if (static_cast<std::size_t>(e.line) >= lines.size()) lines.resize(static_cast<std::size_t>(e.line) + 1);
    lines[static_cast<std::size_t>(e.line)] +=
        words.port + portName(e.port) + words.device + std::to_string(e.deviceId) + words.end;
  }
  return lines;
}

// Each port has 256 probes. With P = 2: i = 0, j = 255 gives (25500 + 100) / 512 = 50; i = 1, j =
// 255 gives (25500 + 25600 + 100) / 512 = 100.
int FullSearchProgress(int i, int j, int P) {
  return Percent(j * 100LL + i * 25600LL + 100, P * 256LL);
}

// Each port has 10 probes. With P = 2: i = 0, j = 9 gives (900 + 100) / 20 = 50; i = 1, j = 9
// gives 2000 / 20 = 100.
int StartupSweepProgress(int i, int j, int P) {
  return Percent(j * 100LL + i * 1000LL + 100, P * 10LL);
}

}  // namespace k7310
