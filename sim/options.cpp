/*
 * Turns the simulator's command line into SimOptions and each control line into a ControlCommand,
 * and supplies the usage text. Every number goes through ParseNumber, which accepts only a
 * complete decimal string inside a range. Both parsers report failure with a message in an error
 * string. ParseOptions walks the arguments once, so a later option overwrites an earlier one.
 * ParseControl splits a line into whitespace-separated words and dispatches on the first.
 */
#include "sim/options.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "protocol/frame.h"

namespace k7310::sim {

namespace {

// std::from_chars takes no leading whitespace or '+', and the whole text must be consumed. So
// "12x", "" and, with hi 255, "300" all fail. A number too big for T also fails. value is written
// only on success.
template <typename T>
bool ParseNumber(std::string_view text, T& value, T lo, T hi) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  value = v;
  return true;
}

// Splits on any whitespace, tabs and '\r' included; an empty or blank line gives no words.
std::vector<std::string> Words(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

// "1,3" gives {1, 3}. An empty piece fails, as in "1,,3" or a trailing "1,", and so does a repeat
// such as "3,3". ids is replaced only on success, and a repeated option replaces the list rather
// than adding to it.
bool ParseIdList(std::string_view text, std::vector<int>& ids) {
  std::vector<int> out;
  while (true) {
    const std::size_t comma = text.find(',');
    int id = 0;
    if (!ParseNumber(text.substr(0, comma), id, 1, 255)) return false;
    if (std::find(out.begin(), out.end(), id) != out.end()) return false;
    out.push_back(id);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  ids = std::move(out);
  return true;
}

// Takes "--name=value" only when the argument starts with "--". Otherwise value() takes the next
// argument and advances i past it.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (const std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    auto value = [&](std::string& v) {
      if (inlineValue) {
        v = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    auto bad = [&](const std::string& what) {
      // Builds messages such as "bad value for --ports: 0"; with an empty what there is no colon
      // part.
      error = "bad value for " + name + (what.empty() ? "" : ": " + what);
      return false;
    };
    std::string v;
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--noise") {
      o.noise = true;
    } else if (name == "--control") {
      o.control = true;
    } else if (name == "--ids" || name == "--silent" || name == "--no-names" || name == "--drop-upload") {
      if (!value(v)) return bad("missing");
      // Picks which SimOptions list this option fills; --drop-upload is the final fallback.
      std::vector<int>& list = name == "--ids"       ? o.ids
                               : name == "--silent"  ? o.silent
                               : name == "--no-names" ? o.noNames
                                                      : o.dropUpload;
      if (!ParseIdList(v, list)) return bad(v);
    } else if (name == "--ports") {
      // The range 1..16 is the same one ParseControl allows for a hangup port.
      if (!value(v) || !ParseNumber(v, o.ports, 1, 16)) return bad(v);
    } else if (name == "--link") {
      if (!value(v) || v.empty()) return bad(v);
      o.link = v;
    } else if (name == "--hangup-after") {
      std::int64_t ms = 0;
      // The upper bound is 365 days in ms, 31536000000, which needs 64 bits.
      if (!value(v) || !ParseNumber<std::int64_t>(v, ms, 0, 1000LL * 86400 * 365)) return bad(v);
      o.hangupAfterMs = ms;
    } else if (name == "--log") {
      if (!value(v) || v.empty()) return bad(v);
      o.logPath = v;
    } else if (name == "--seed") {
      if (!value(v) || !ParseNumber<std::uint32_t>(v, o.seed, 0, UINT32_MAX)) return bad(v);
    } else if (name == "--reply-delay") {
      if (!value(v) || !ParseNumber<std::int64_t>(v, o.replyDelayMs, 0, 10000)) return bad(v);
    } else {
      // Quotes the whole argument, any "=value" included.
      error = "unknown option " + args[i];
      return false;
    }
  }
  return true;
}

// Only text; what is accepted is decided by ParseOptions and ParseControl.
const char* UsageText() {
  return "Usage: k7310-sim [options]\n"
         "Simulates K_7310 processors behind pseudo-terminals. Prints the path of each bus's\n"
         "pseudo-terminal on its own line, then serves until SIGTERM, SIGINT or 'quit'.\n"
         "\n"
         "  --ids LIST          device IDs on every bus, e.g. 1,3 (default 1)\n"
         "  --ports N           number of buses, one pseudo-terminal each (default 1)\n"
         "  --link PATH         symbolic link to the first bus's pseudo-terminal (a stale link is replaced)\n"
         "  --silent LIST       these units take frames but never answer\n"
         "  --no-names LIST     these units never send the group names reply\n"
         "  --drop-upload LIST  each of these units silently drops its first group upload (applies nothing)\n"
         "  --noise             garbage bytes (never A5) before replies and between them, once a frame came\n"
         "  --hangup-after MS   close the buses MS ms after start: the other end sees a hang-up\n"
         "  --log FILE          one line per frame: \"t_ms RX <hex>\", \"t_ms TX <hex>\", also \"t_ms NOISE <hex>\"\n"
         "                      and \"t_ms HANGUP\"; t_ms counts from start (for TX and NOISE: when the last byte\n"
         "                      went out); \" port=N\" follows when --ports > 1, and \" first=T\" when a received\n"
         "                      frame began at an earlier ms T (an upload's header before its body)\n"
         "  --seed N            temperature drift and noise pattern (default 1)\n"
         "  --reply-delay MS    processing time before a reply starts (default 5)\n"
         "  --control           read control commands on stdin (below); without it stdin is left alone, so the\n"
         "                      simulator can run in the background of an interactive shell\n"
         "  --help              this text\n"
         "\n"
         "Replies go out at 9600 baud pace (about 1.04 ms a byte).\n"
         "\n"
         "Control commands, read on stdin with --control, one a line; each is answered \"ok ...\" or \"error ...\"\n"
         "on stdout:\n"
         "  silent ID       unit ID stops answering        talk ID     it answers everything again\n"
         "  no-names ID     unit ID sends no names reply   names ID    it sends them again\n"
         "  noise on|off    noise on every bus             hangup [N]  close bus N (default: all)\n"
         "  temp ID RAW     fix the raw temperature reading (1123 = 70 C or more .. 5118 = 10 C or less)\n"
         "  atten ID DB     set the attenuation reading    quit        exit as on SIGTERM\n"
         "  recall ID N     unit ID makes stored group N its active set, as a recall would (without a reply)\n"
         "  active ID       answers \"ok active ID <hex>\": the unit's active set as its reply to a query would be\n"
         "  drop-upload ID  unit ID silently drops its next group upload (the active set or a stored group)\n"
         "  name ID N [HEX] answers with the 20 bytes of stored group N's name as hex after the command; with HEX\n"
         "                  (at most 20 bytes, a name in any code page) sets them first, the rest zero\n";
}

// error is cleared first, so it is empty on success. The lambdas fill the shared c. Verbs match
// exactly and in lowercase, and a known verb with the wrong words gives that verb's own message.
// Example: "temp 3 1123" gives Temp, id 3, value 1123.
std::optional<ControlCommand> ParseControl(std::string_view line, std::string& error) {
  const std::vector<std::string> w = Words(line);
  error.clear();
  if (w.empty()) {
    error = "empty command";
    return std::nullopt;
  }
  using K = ControlCommand::Kind;
  ControlCommand c;
  const std::string& verb = w[0];
  // Exactly two words; "silent" alone or "silent 3 4" fails.
  auto needId = [&](K kind) -> std::optional<ControlCommand> {
    if (w.size() != 2 || !ParseNumber(w[1], c.id, 1, 255)) {
      error = verb + " needs one device ID";
      return std::nullopt;
    }
    c.kind = kind;
    return c;
  };
  auto needIdValue = [&](K kind, int lo, int hi) -> std::optional<ControlCommand> {
    if (w.size() != 3 || !ParseNumber(w[1], c.id, 1, 255) || !ParseNumber(w[2], c.value, lo, hi)) {
      error = verb + " needs a device ID and a value " + std::to_string(lo) + ".." + std::to_string(hi);
      return std::nullopt;
    }
    c.kind = kind;
    return c;
  };
  if (verb == "silent") return needId(K::Silent);
  if (verb == "talk") return needId(K::Talk);
  if (verb == "no-names") return needId(K::NoNames);
  if (verb == "names") return needId(K::Names);
  // 0..0xFFFF matches FixTemperatureRaw's clamp and the two bytes the status reply carries.
  if (verb == "temp") return needIdValue(K::Temp, 0, 0xFFFF);
  if (verb == "atten") return needIdValue(K::Atten, 0, 255);
  // Same 1..20 as the stored group in name.
  if (verb == "recall") return needIdValue(K::Recall, 1, 20);
  if (verb == "active") return needId(K::Active);
  if (verb == "drop-upload") return needId(K::DropUpload);
  if (verb == "name") {
    // name ID N [HEX]: the bytes of a stored group's name, read or set (any bytes: a name in any code page).
    Bytes bytes;
    // Three words read a name and four set it. The hex must parse and be at most 20 bytes. Without
    // the fourth word c.bytes stays empty, which HandleControl takes as a read.
    if ((w.size() != 3 && w.size() != 4) || !ParseNumber(w[1], c.id, 1, 255) || !ParseNumber(w[2], c.value, 1, 20) ||
        (w.size() == 4 && (!ParseHexText(w[3], bytes) || bytes.size() > 20))) {
      error = "name needs a device ID, a stored group 1..20 and optionally the name's bytes as hex (at most 20)";
      return std::nullopt;
    }
    c.kind = K::Name;
    if (w.size() == 4) c.bytes = bytes;
    return c;
  }
  if (verb == "noise") {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) {
      error = "noise needs on or off";
      return std::nullopt;
    }
    c.kind = K::Noise;
    c.value = w[1] == "on" ? 1 : 0;
    return c;
  }
  // A bare "hangup" leaves value 0, meaning every port. An explicit port must be 1..16, so "hangup
  // 0" fails.
  if (verb == "hangup") {
    c.kind = K::HangUp;
    if (w.size() == 1) return c;
    if (w.size() == 2 && ParseNumber(w[1], c.value, 1, 16)) return c;
    error = "hangup takes an optional port number";
    return std::nullopt;
  }
  // "quit" with any further word falls through to unknown command.
  if (verb == "quit" && w.size() == 1) {
    c.kind = K::Quit;
    return c;
  }
  error = "unknown command: " + std::string(line);
  return std::nullopt;
}

}  // namespace k7310::sim
