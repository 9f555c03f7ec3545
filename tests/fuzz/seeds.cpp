// Writes the seed corpus of the fuzz targets from real frames: the replies the simulated processor gives to the
// program's requests, the neutral block of the tests, and two requests.
//   <dir>/frames/  frame texts as RxHex holds them (targets that take plain text)
//   <dir>/parser/  the same behind a state byte, also split into two reads ('|')
//   <dir>/usb_reassembly/  the replies as the unit's USB input reports: a header report, then data reports
//   <dir>/group_file/  group files as a save writes them (the unit's active group; its 20 stored groups) and as an
//                      editor may leave them (lower case, lines split or ended by LF or CR alone, a 21st empty line)
//   <dir>/rew_filters/  REW's filter settings files of tests/data/rew (peaks, shelves, more than six, off and none lines,
//                       decimal commas, a damaged line, CRLF)
//   <dir>/http_request/  requests of the HTTP API's clients (curl, a control surface, a stream, pipelined, chunked)
//                        behind the reader target's two limit bytes and a piece-size byte of 0 (all at once)
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/catalogue.h"
#include "protocol/frame.h"
#include "protocol_fixtures.h"
#include "sim/processor.h"
#include "sim/usb_personality.h"

namespace {

using namespace k7310;
namespace fs = std::filesystem;

std::string ReplyOf(sim::Unit& unit, const Bytes& request) {
  const std::optional<Bytes> r = unit.Take(request, 0);
  if (!r) {
    std::cerr << "fuzz_seeds: no reply to " << ToSpacedHex(request) << "\n";
    std::exit(1);
  }
  return ToHexText(*r);
}

void Write(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) {
    std::cerr << "fuzz_seeds: cannot write " << file << "\n";
    std::exit(1);
  }
}

// A reply as the unit sends it on USB: its input reports back to back.
std::string AsUsbReports(const Bytes& frame) {
  std::string out;
  for (const sim::UsbReportData& r : sim::ReplyReports(frame)) out.append(r.begin(), r.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds DIR\n";
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir / "frames");
  fs::create_directories(dir / "parser");
  fs::create_directories(dir / "usb_reassembly");
  fs::create_directories(dir / "group_file");

  sim::Unit unit(3);
  const std::uint8_t d = unit.DeviceIndex();
  ParameterModel m;
  m.NewDeviceId = 3;
  const std::string status = ReplyOf(unit, QueryStatus(d));
  const std::string settings = ReplyOf(unit, QueryDeviceSettings(d));
  const std::string settingsAck = ReplyOf(unit, BuildSlotFrame(kDeviceSettingsSlot, m, d));
  const std::string storeAck = ReplyOf(unit, StoreGroup(d, 2, "Stage"));
  const std::vector<std::pair<std::string, std::string>> frames = {
      {"status", status},
      {"settings", settings},
      {"settings_ack", settingsAck},
      {"store_ack", storeAck},
      {"active_group", ReplyOf(unit, QueryCurrentBlock(d))},
      {"recalled_group", ReplyOf(unit, RecallGroup(d, 5))},
      {"stored_group", ReplyOf(unit, ReadStoredGroup(d, 12))},
      {"group_names", ReplyOf(unit, QueryGroupNames(d))},
      {"neutral_block", test::NeutralBlockText()},
      {"settings_then_status", settings + status},
      {"ack_then_status", settingsAck + status},
      {"query_status", ToHexText(QueryStatus(0))},
      {"write_channel", ToHexText(BuildSlotFrame(ChannelSettingsSlot(0), m, 0))},
  };

  // State bytes: nothing awaited, each routing flag, a running search, the last of twenty stored groups awaited.
  const std::vector<int> states = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x84};
  for (const auto& [name, text] : frames) {
    Write(dir / "frames" / name, text);
    for (int st : states) {
      char tag[8];
      std::snprintf(tag, sizeof tag, "_%02X", st);
      Write(dir / "parser" / (name + tag), std::string(1, static_cast<char>(st)) + text);
    }
    const std::size_t half = text.size() / 2 & ~std::size_t{1};
    Write(dir / "parser" / (name + "_split"), std::string(1, '\0') + text.substr(0, half) + "|" + text.substr(half));
    Bytes frame;
    if (ParseHexText(text, frame) && frame.size() >= kHeaderSize) Write(dir / "usb_reassembly" / name, AsUsbReports(frame));
  }

  const std::string active = ReplyOf(unit, QueryCurrentBlock(d));
  std::string stored;
  for (int n = 1; n <= 20; ++n) stored += ReplyOf(unit, ReadStoredGroup(d, n)) + "\r\n";
  std::string lower = active;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string lfOnly = stored;
  std::erase(lfOnly, '\r');
  const std::vector<std::pair<std::string, std::string>> files = {
      {"one_group", active + "\r\n"},
      {"one_group_split", active.substr(0, 332) + "\r\n" + active.substr(332) + "\r\n"},
      {"one_group_lower_lf", lower + "\n"},
      {"one_group_cr", active + "\r"},
      {"all_groups", stored},
      {"all_groups_lf", lfOnly},
      {"all_groups_21st_empty_line", stored + "\r\n"},
  };
  for (const auto& [name, text] : files) Write(dir / "group_file" / name, text);

  // The limit bytes give a header block of 16 + 4 x 0x7F bytes, 4 lines, and a body of 0xFF bytes.
  fs::create_directories(dir / "http_request");
  const std::string limits = std::string("\x7F\xFF", 2) + '\0';
  const std::vector<std::pair<std::string, std::string>> requests = {
      {"get", "GET /api/v1/units/1 HTTP/1.1\r\nHost: 127.0.0.1:7310\r\n\r\n"},
      {"put_json", "PUT /api/v1/units/1/volume HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                   "Content-Length: 12\r\n\r\n{\"db\": -20}"},
      {"post_toggle_http10", "POST /api/v1/units/1/outputs/high/mute?toggle HTTP/1.0\r\nContent-Length: 0\r\n\r\n"},
      {"chunked", "PUT /api/v1/units/1/volume HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5;x=y\r\n{\"db\"\r\n6\r\n: -20}\r\n0\r\nT: v\r\n\r\n"},
      {"pipelined", "GET /a HTTP/1.1\r\nHost: a\r\n\r\nGET /b HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"},
      {"lf_only", "GET /api/v1/events HTTP/1.1\nHost: a\n\n"},
  };
  for (const auto& [name, text] : requests) Write(dir / "http_request" / name, limits + text);

  fs::create_directories(dir / "rew_filters");
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(K7310_TEST_DATA_DIR) / "rew")) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      std::cerr << "fuzz_seeds: cannot read " << e.path() << "\n";
      return 1;
    }
    Write(dir / "rew_filters" / e.path().filename(), text);
  }
  return 0;
}
