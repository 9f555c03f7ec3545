#include "tests/unit/layers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace k7310::layers {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

int Rank(Layer l) {
  switch (l) {
    case Layer::Core: return 0;
    case Layer::Backend: return 1;
    case Layer::Kit: return 2;
    case Layer::Panel: return 3;
    case Layer::Shell: return 4;
    case Layer::Tool: return 4;
    default: return 9;
  }
}

const char* Name(Layer l) {
  switch (l) {
    case Layer::Core: return "core";
    case Layer::Backend: return "backend";
    case Layer::Kit: return "widget kit";
    case Layer::Panel: return "panel";
    case Layer::Shell: return "main window";
    case Layer::Tool: return "command-line tool";
    case Layer::SimFront: return "simulator front-end";
    default: return "outside";
  }
}

// Qt headers the backend may use: Qt Core and Qt SerialPort.
const std::set<std::string>& BackendQt() {
  static const std::set<std::string> allowed = {
      "QObject", "QTimer", "QString", "QStringList", "QByteArray", "QEventLoop", "QElapsedTimer", "QFile",
      "QFileInfo", "QDir", "QRegularExpression", "QSerialPort", "QSerialPortInfo", "QStringDecoder",
      "QStringEncoder", "QCoreApplication", "QMetaObject", "QVariant", "QThread", "QMutex", "QPointer",
      "QtGlobal", "QDebug", "QSocketNotifier", "QDateTime", "QSaveFile", "QTemporaryFile", "QTextStream"};
  return allowed;
}

// Qt headers the command-line tool may use besides the backend's: the command line, JSON, the HTTP API's sockets and
// addresses and the client that asks a running API (Qt Network), and its token's randomness and folder. No Qt Gui,
// no Qt Widgets.
bool ToolQt(const std::string& base) {
  static const std::set<std::string> allowed = {
      "QCommandLineParser", "QCommandLineOption", "QJsonDocument", "QJsonObject", "QJsonArray", "QJsonValue",
      "QIODevice", "QUrl", "QUrlQuery", "QTcpServer", "QTcpSocket", "QHostAddress", "QAbstractSocket",
      "QHostInfo", "QNetworkInterface", "QRandomGenerator", "QStandardPaths", "QNetworkAccessManager",
      "QNetworkReply", "QNetworkRequest"};
  return BackendQt().count(base) || allowed.count(base);
}

// Headers of the backend that only the backend and the composition root may see.
bool IsBackendInternal(const std::string& include) {
  return include == "link/serial_link.h";
}

std::string TopFolder(const std::string& path) {
  const std::size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsBuildFile(const std::string& path) {
  return path == "CMakeLists.txt" || (path.size() > 15 && path.ends_with("/CMakeLists.txt"));
}

// The tables of every edition by name: for the editions themselves and the tests that compare them. The window's
// code sees texts/texts.h only, so one window serves every edition.
bool NamesEditions(const std::string& include) { return include == "texts/editions.h"; }

// The command line's demo driver: the program's main and the benchmarks use it, nothing of the window.
bool IsDemoDriver(const std::string& include) { return include == "app/demo_options.h"; }
bool MayUseDemoDriver(const std::string& path) {
  return path == "app/main.cpp" || StartsWith(path, "app/demo_options.");
}

// Why an include of file `from` breaks the house, or empty when it does not; the first rule it breaks.
std::string IncludeFault(const std::string& from, const std::string& inc) {
  const Layer fromLayer = LayerOf(from);
  const Layer toLayer = LayerOf(inc);
  // Tests drive the simulated USB library through its control calls; nothing else of a front-end is included.
  const bool usbControl = fromLayer == Layer::Outside && inc == "sim/hidapi/sim_usb_control.h";
  if (toLayer == Layer::SimFront && fromLayer != Layer::SimFront && !usbControl)
    return "nothing includes the simulator's front-end";
  if (fromLayer == Layer::Outside) return {};
  if (NamesEditions(inc) && TopFolder(from) != "texts")
    return "the program's code sees texts/texts.h only; an edition is chosen when the program is linked";
  if (IsDemoDriver(inc) && !MayUseDemoDriver(from)) return "only the program's main runs the demo driver";
  if (fromLayer == Layer::SimFront || toLayer == Layer::Outside) return {};
  if (fromLayer == Layer::Tool && (toLayer == Layer::Kit || toLayer == Layer::Panel || toLayer == Layer::Shell))
    return "the command-line tool uses the backend and the core only, never the window or its kit";
  if (toLayer == Layer::Tool && fromLayer != Layer::Tool) return "nothing of the house includes the command-line tool";
  if (Rank(toLayer) > Rank(fromLayer))
    return std::string("the ") + Name(fromLayer) + " may not include the " + Name(toLayer);
  if (fromLayer == Layer::Panel && IsBackendInternal(inc)) return "panels use the backend's interface, not its parts";
  if (fromLayer == Layer::Kit && IsBackendInternal(inc)) return "the widget kit uses the backend's interface only";
  const int fromFloor = FloorOf(from), toFloor = FloorOf(inc);
  if (fromFloor >= 0 && toFloor >= 0 && TopFolder(from) != TopFolder(inc) && toFloor >= fromFloor)
    return TopFolder(from) + "/ may not include " + TopFolder(inc) + "/, which is not below it";
  return {};
}

// A library of the house linked with an edition's text table would carry that edition into every program that links
// it. Only programs (and tests) link an edition; the editions' own build file joins each edition to its table.
void BuildFileFaults(const SourceFile& f, const std::set<std::string>& libraries, std::vector<std::string>& out) {
  if (TopFolder(f.path) == "texts" || FloorOf(f.path) < 0) return;
  static const std::regex comment(R"(#[^\n]*)");
  static const std::regex link(R"(target_link_libraries\s*\(\s*([A-Za-z0-9_]+)([^)]*)\))");
  static const std::regex edition(R"(\bk7310_texts_[a-z]{2}(_table)?\b)");
  const std::string text = std::regex_replace(f.text, comment, "");
  for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
    const std::string target = (*it)[1];
    const std::string linked = (*it)[2];
    std::smatch m;
    if (libraries.count(target) && std::regex_search(linked, m, edition))
      out.push_back(f.path + ": " + target + " links " + m.str(0) + " (only a program chooses an edition)");
  }
}

}  // namespace

Layer LayerOf(const std::string& p) {
  if (StartsWith(p, "tests/") || StartsWith(p, "bench/")) return Layer::Outside;
  if (p == "sim/main.cpp" || StartsWith(p, "sim/pty_bus.") || StartsWith(p, "sim/hidapi/")) return Layer::SimFront;
  if (StartsWith(p, "sim/")) return Layer::Core;
  if (StartsWith(p, "kit/")) return Layer::Kit;
  if (StartsWith(p, "app/")) return Layer::Shell;
  if (StartsWith(p, "ctl/")) return Layer::Tool;
  if (StartsWith(p, "link/") || StartsWith(p, "backend/") || Contains(p, "/backend/")) return Layer::Backend;
  if (Contains(p, "/ui/")) return Layer::Panel;
  for (const char* core : {"protocol/", "eq/", "channel/", "presets/", "device/", "texts/"})
    if (StartsWith(p, core)) return Layer::Core;
  return Layer::Outside;
}

int FloorOf(const std::string& path) {
  static const std::pair<const char*, int> kFloors[] = {
      {"protocol", 0}, {"texts", 0},   {"link", 1},    {"sim", 1},     {"backend", 2}, {"kit", 3},
      {"eq", 4},       {"device", 4},  {"presets", 4}, {"channel", 5}, {"app", 6},     {"ctl", 6}};
  const std::string top = TopFolder(path);
  for (const auto& [folder, floor] : kFloors)
    if (top == folder) return floor;
  return -1;
}

std::vector<std::string> Violations(const std::vector<SourceFile>& files) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  static const std::regex library(R"(add_library\s*\(\s*([A-Za-z0-9_]+))");
  std::set<std::string> libraries;
  for (const SourceFile& f : files) {
    if (!IsBuildFile(f.path)) continue;
    for (std::sregex_iterator it(f.text.begin(), f.text.end(), library), end; it != end; ++it)
      libraries.insert((*it)[1]);
  }
  std::vector<std::string> out;
  for (const SourceFile& f : files) {
    if (IsBuildFile(f.path)) {
      BuildFileFaults(f, libraries, out);
      continue;
    }
    const Layer from = LayerOf(f.path);
    std::istringstream lines(f.text);
    std::string line;
    while (std::getline(lines, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const bool angle = m[1] == "<";
      const std::string inc = m[2];
      auto fail = [&](const std::string& why) { out.push_back(f.path + ": " + inc + " (" + why + ")"); };
      if (angle) {
        const bool qt = StartsWith(inc, "Q") || StartsWith(inc, "Qt");
        if (!qt) continue;
        const std::string base = inc.substr(inc.rfind('/') == std::string::npos ? 0 : inc.rfind('/') + 1);
        if (from == Layer::Core) fail("the core uses no Qt");
        if (from == Layer::Backend && !BackendQt().count(base)) fail("the backend uses Qt Core only, no widgets");
        if (from == Layer::Tool && !ToolQt(base)) fail("the command-line tool uses Qt Core only, no widgets");
        continue;
      }
      const std::string why = IncludeFault(f.path, inc);
      if (!why.empty()) fail(why);
    }
  }
  return out;
}

std::vector<SourceFile> ReadTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<SourceFile> files;
  for (const char* dir :
       {"app", "ctl", "kit", "link", "backend", "protocol", "eq", "channel", "presets", "device", "texts", "sim", "tests", "bench"}) {
    const fs::path base = fs::path(root) / dir;
    if (!fs::exists(base)) continue;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      if (!e.is_regular_file()) continue;
      const std::string ext = e.path().extension().string();
      const bool buildFile = e.path().filename() == "CMakeLists.txt";
      if (ext != ".h" && ext != ".cpp" && !buildFile) continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      files.push_back({fs::relative(e.path(), root).generic_string(), text.str()});
    }
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace k7310::layers
