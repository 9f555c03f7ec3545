// REW's filter export, line by line. See eq/rew_filters.h for what is accepted.
#include "eq/rew_filters.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace k7310 {

namespace {

// Once this many errors are held, Error drops new ones and ParseRewFilters stops reading further
// lines.
constexpr std::size_t kMaxErrors = 50;
// A longer token is refused before conversion, whatever its characters.
constexpr std::size_t kMaxNumberLength = 32;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII letters only; any other byte, including non-ASCII, is returned as it is.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

// Case-insensitive comparison by upper-casing both sides, so "dB", "DB" and "db" all match.
bool SameText(std::string_view a, std::string_view b) { return UpperText(a) == UpperText(b); }

// Printable text of a token for a message: other bytes as '?', long tokens cut.
std::string Shown(std::string_view s) {
  std::string out;
  // A 30-byte token is shown as its first 24 bytes followed by "...".
  for (char c : s.substr(0, 24)) out.push_back(c >= ' ' && c <= '~' ? c : '?');
  if (s.size() > 24) out += "...";
  return out;
}

// Splits on spaces and tabs only; runs of blanks give no empty tokens, so " ON   PK " yields "ON"
// and "PK".
std::vector<std::string_view> Tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// [+-]digits[.|,digits], at least one digit: REW's numbers in either locale. No exponent, no digit grouping.
std::optional<double> Number(std::string_view s) {
  if (s.empty() || s.size() > kMaxNumberLength) return std::nullopt;
  std::string t;
  std::size_t i = 0;
  // The sign is consumed here: a minus is copied, a plus is dropped, since std::from_chars does
  // not accept a leading '+'.
  if (s[0] == '+' || s[0] == '-') {
    if (s[0] == '-') t.push_back('-');
    ++i;
  }
  bool digits = false;
  bool separator = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      digits = true;
      t.push_back(s[i]);
    } else if ((s[i] == '.' || s[i] == ',') && !separator) {
      separator = true;
      t.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  // "+", "-" and "," alone have no digit and are refused.
  if (!digits) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The converted text must be consumed entirely and give a finite value, or the token is
  // unreadable.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "6dB", "12dB", "7,5dB": a shelf's slope in dB an octave.
std::optional<double> SlopeToken(std::string_view s) {
  // The size of at least 3 leaves at least one character before the unit, so "dB" alone is no
  // slope; "7,5dB" gives 7.5.
  if (s.size() < 3 || !SameText(s.substr(s.size() - 2), "dB")) return std::nullopt;
  return Number(s.substr(0, s.size() - 2));
}

// The reason a type the unit has no band for is left out.
std::string UnsupportedReason(const std::string& type) {
  // The type arrives upper-cased from Read, so only upper-case names are compared.
  if (type == "NO") return "notch: the unit has no notch band";
  if (type == "AP" || type == "AP1" || type == "AP2") return "all-pass: the unit has no all-pass band";
  if (type == "BP") return "band-pass: the unit has no band-pass band";
  if (type.starts_with("LP") || type.starts_with("HP"))
    return "high- or low-pass: set the crossover instead, the bands have no such type";
  if (type == "MODAL") return "modal filter: the unit has no band for it";
  return "type the unit has no band for";
}

// lineNo is advanced by ParseRewFilters before each line. activeSupported counts the ON filters
// accepted so far and enforces the six-band limit.
struct LineReader {
  RewFilterFile& out;
  int lineNo;
  int activeSupported = 0;

  void Error(std::string what) {
    if (out.errors.size() < kMaxErrors) out.errors.push_back({lineNo, std::move(what)});
  }

  // One "Filter N: ..." line; number and the text after the colon already split.
  void Read(int number, std::string_view rest) {
    const std::vector<std::string_view> tok = Tokens(rest);
    // Each failure returns at once, so a line produces at most one error and nothing is added to
    // filters or leftOut.
    if (tok.empty()) return Error("nothing after the colon");
    // OFF lines go through every check below too; they are only set aside as "switched off" once
    // they have passed.
    bool on = false;
    if (SameText(tok[0], "ON")) {
      on = true;
    } else if (!SameText(tok[0], "OFF")) {
      return Error("expected ON or OFF, found \"" + Shown(tok[0]) + "\"");
    }
    if (tok.size() < 2) return Error("no filter type");
    const std::string type = UpperText(tok[1]);
    if (type == "NONE") {
      if (tok.size() > 2) Error("text after None");
      return;
    }
    // The type must be letters and digits starting with a letter, so "2PK" or "P-K" is an error
    // rather than a left-out type.
    for (char c : type)
      if (!IsAlpha(c) && !IsDigit(c)) return Error("unreadable filter type \"" + Shown(tok[1]) + "\"");
    if (!IsAlpha(type[0])) return Error("unreadable filter type \"" + Shown(tok[1]) + "\"");

    RewFilter f;
    f.line = lineNo;
    f.number = number;
    // The file's own spelling is kept for display, while the upper-cased copy is used for every
    // comparison.
    f.type = std::string(tok[1]);
    const bool shelfWithQ = type == "LSC" || type == "HSC" || type == "LSQ" || type == "HSQ";
    const bool shelf = shelfWithQ || type == "LS" || type == "HS";
    if (type == "PK" || type == "PEQ") {
      f.kind = RewFilterKind::Peak;
    } else if (shelf) {
      f.kind = type[0] == 'L' ? RewFilterKind::LowShelf : RewFilterKind::HighShelf;
    } else {
      // Unsupported types are listed without their parameters being read, so their Fc, Gain or Q
      // are never checked.
      out.leftOut.push_back({lineNo, number, f.type, on ? UnsupportedReason(type) : "switched off"});
      return;
    }
    std::size_t i = 2;
    std::optional<double> slope;
    // A slope is looked for only in the token right after a shelf type; after "PK" a "6dB" token
    // falls into the key loop and is "unexpected".
    if (shelf && i < tok.size()) {
      if ((slope = SlopeToken(tok[i]))) {
        f.type += " " + std::string(tok[i]);
        ++i;
      }
    }
    std::optional<double> fc, gain, q;
    // Key-value pairs may come in any order. A unit token is optional after Fc ("Hz") and Gain
    // ("dB") and is skipped; Q takes none.
    while (i < tok.size()) {
      const std::string key = UpperText(tok[i]);
      std::optional<double>* field = key == "FC" ? &fc : key == "GAIN" ? &gain : key == "Q" ? &q : nullptr;
      if (!field) return Error("unexpected \"" + Shown(tok[i]) + "\"");
      if (field->has_value()) return Error("\"" + Shown(tok[i]) + "\" given twice");
      if (i + 1 >= tok.size()) return Error("no value after \"" + Shown(tok[i]) + "\"");
      *field = Number(tok[i + 1]);
      if (!field->has_value()) return Error("unreadable number \"" + Shown(tok[i + 1]) + "\" after " + Shown(tok[i]));
      i += 2;
      const char* unit = key == "FC" ? "Hz" : key == "GAIN" ? "dB" : nullptr;
      if (unit && i < tok.size() && SameText(tok[i], unit)) ++i;
    }
    if (!fc) return Error("no Fc");
    if (!gain) return Error("no Gain");
    // LS and HS may leave Q out, since they fall back to a slope; PK and the Q shelves may not.
    if (!q && (f.kind == RewFilterKind::Peak || shelfWithQ)) return Error("no Q");
    if (q && slope) return Error("both a slope and Q");
    if (!(*fc > 0.0 && *fc <= 100000.0)) return Error("Fc outside 0..100000 Hz");
    if (!(*gain >= -60.0 && *gain <= 60.0)) return Error("Gain outside -60..+60 dB");
    if (q && !(*q > 0.0 && *q <= 100.0)) return Error("Q outside 0..100");
    if (slope && !(*slope > 0.0 && *slope <= 12.0)) return Error("shelf slope outside 0..12 dB an octave");
    f.fcHz = *fc;
    f.gainDb = *gain;
    f.q = q.value_or(0.0);
    // A shelf without Q gets S = slope / 12, so "LS 6dB" gives 0.5 and a bare "LS" gives 1. Peaks
    // and shelves with Q keep the RewFilter default of 0.
    if (f.kind != RewFilterKind::Peak && !q) f.shelfSlope = slope ? *slope / 12.0 : 1.0;
    if (!on) {
      out.leftOut.push_back({lineNo, number, f.type, "switched off"});
    } else if (activeSupported >= static_cast<int>(kMaxRewBands)) {
      out.leftOut.push_back({lineNo, number, f.type, "more than six active filters: a channel has six bands"});
    } else {
      ++activeSupported;
      out.filters.push_back(f);
    }
  }
};

// "Filter" + blanks + digits: the start of a filter line. Gives the text after "Filter".
std::optional<std::string_view> AfterFilterWord(std::string_view line) {
  // Seven characters at least, so that line[6] exists. "Filter3:" has no blank after the word and
  // is treated as a header line.
  if (line.size() < 7 || !SameText(line.substr(0, 6), "Filter")) return std::nullopt;
  std::size_t i = 6;
  if (!IsSpace(line[i])) return std::nullopt;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i >= line.size() || !IsDigit(line[i])) return std::nullopt;
  return line.substr(i);
}

}  // namespace

RewFilterFile ParseRewFilters(std::string_view text) {
  RewFilterFile out;
  if (text.size() > kMaxRewFileBytes) {
    out.errors.push_back({0, "file larger than " + std::to_string(kMaxRewFileBytes / 1024) + " KiB"});
    return out;
  }
  // Line numbers are 1-based: lineNo starts at 0 and is incremented before each line is read.
  LineReader reader{out, 0};
  bool seenFilter = false;
  std::size_t pos = 0;
  while (pos < text.size() && out.errors.size() < kMaxErrors) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // After the last line pos passes text.size(), which ends the loop; a trailing LF adds no empty
    // line.
    pos = end + 1;
    ++reader.lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The length is checked after the CR is removed but before blanks are trimmed.
    if (line.size() > kMaxRewLineLength) {
      reader.Error("line longer than " + std::to_string(kMaxRewLineLength) + " characters");
      continue;
    }
    std::size_t lead = 0;
    while (lead < line.size() && IsSpace(line[lead])) ++lead;
    line.remove_prefix(lead);
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    const std::optional<std::string_view> after = AfterFilterWord(line);
    if (!after) {
      // Free lines are allowed only before the first filter line; any non-blank line after it is
      // an error.
      if (seenFilter) reader.Error("not a filter line after the filters");
      continue;  // the header's free lines
    }
    seenFilter = true;
    std::size_t digits = 0;
    while (digits < after->size() && IsDigit((*after)[digits])) ++digits;
    std::size_t colon = digits;
    while (colon < after->size() && IsSpace((*after)[colon])) ++colon;
    // AfterFilterWord guarantees at least one digit, and the limit of four keeps std::stoi in
    // range. Blanks may come before the colon, so "Filter 3 :" is read.
    if (digits > 4 || colon >= after->size() || (*after)[colon] != ':') {
      reader.Error("expected \"Filter N:\"");
      continue;
    }
    reader.Read(std::stoi(std::string(after->substr(0, digits))), after->substr(colon + 1));
  }
  // Added only when there is no other error, so a file whose every line is too long reports those
  // errors instead.
  if (!seenFilter && out.errors.empty()) out.errors.push_back({0, "no filter lines: not a REW filter settings file"});
  return out;
}

CookbookFilter AsCookbook(const RewFilter& f) {
  CookbookFilter c;
  c.shape = f.kind == RewFilterKind::Peak       ? CookbookShape::Peak
            : f.kind == RewFilterKind::LowShelf ? CookbookShape::LowShelf
                                                : CookbookShape::HighShelf;
  c.fcHz = f.fcHz;
  c.gainDb = f.gainDb;
  c.q = f.q;
  // The 0 that RewFilter holds for peaks and Q shelves becomes the cookbook default of 1; a q
  // above 0 selects the Q form in any case.
  c.shelfSlope = f.shelfSlope > 0.0 ? f.shelfSlope : 1.0;
  return c;
}

// Keeps the filters' order, which FitToTables uses for bands 0 onward.
std::vector<CookbookFilter> AsCookbook(const std::vector<RewFilter>& filters) {
  std::vector<CookbookFilter> out;
  for (const RewFilter& f : filters) out.push_back(AsCookbook(f));
  return out;
}

}  // namespace k7310
