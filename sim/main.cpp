// k7310-sim: K_7310 processors behind pseudo-terminals, for the controller to connect to without hardware.
// One single-threaded poll() loop serves every bus, the stop signals and, with --control, the control commands on
// stdin. Without it stdin is never read: a simulator sent to the background of a shell would stop on terminal input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "sim/options.h"
#include "sim/pty_bus.h"

namespace k7310::sim {
namespace {

// Self-pipe for the stop signals. OnStopSignal writes one byte to the write end, and Run polls the
// read end as its first descriptor, so SIGTERM or SIGINT wakes poll() and ends the loop. main
// makes both ends non-blocking, so a full pipe can never block the handler.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it only calls write(). errno is saved and restored so the interrupted
// code sees its own value. A failed write is ignored, because a full pipe already holds a byte
// that will wake poll().
void OnStopSignal(int) {
  const int saved = errno;
  const char c = 's';
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
  errno = saved;
}

class Simulator {
 public:
  // Members initialise in declaration order, so options_ already holds the moved options when
  // stdin_ reads options_.control.
  explicit Simulator(SimOptions options)
      : options_(std::move(options)), start_(Clock::now()), stdin_(options_.control ? STDIN_FILENO : -1) {}

  int Run();

 private:
  using Clock = std::chrono::steady_clock;

  // Microseconds since construction on the steady clock, so changes to the wall clock never move a
  // timer. Log times, the hang-up deadline and bus wake-ups all share this base.
  std::int64_t NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  }
  bool SetUp();
  bool MakeLink();
  void RemoveLink();
  void HangUp(std::size_t bus, std::int64_t nowUs);
  void ReadControl();
  void HandleControl(const std::string& line);
  void LogLine(std::int64_t nowUs, const char* tag, std::span<const std::uint8_t> bytes, std::size_t bus,
               std::optional<std::int64_t> firstMs = std::nullopt);
  int PollTimeoutMs(std::int64_t nowUs) const;

  SimOptions options_;
  Clock::time_point start_;
  // Index b is port b+1 and descriptor fds[2 + b] in Run. The link always points at
  // buses_.front().
  std::vector<std::unique_ptr<PtyBus>> buses_;
  std::FILE* log_ = nullptr;
  bool linkMade_ = false;
  // Makes the --hangup-after timer fire once; after that PollTimeoutMs stops counting its
  // deadline.
  bool hungUpByTimer_ = false;
  bool quit_ = false;
  int stdin_;  // the control channel; -1 when not asked for, or once it closed
  // Bytes read from stdin that do not yet end in a newline.
  std::string controlBuf_;
};

// Opens the log first, then one bus per port, then the link. It returns false at the first
// failure. Each bus gets its own seed: with seed 1, port index 2 gets 1 + 2 * 1000003 = 2000007,
// wrapping as unsigned for large seeds.
bool Simulator::SetUp() {
  if (!options_.logPath.empty()) {
    log_ = std::fopen(options_.logPath.c_str(), "w");
    if (!log_) {
      std::fprintf(stderr, "k7310-sim: %s: %s\n", options_.logPath.c_str(), std::strerror(errno));
      return false;
    }
  }
  for (int p = 0; p < options_.ports; ++p) {
    BusOptions bo;
    bo.seed = options_.seed + static_cast<std::uint32_t>(p) * 1000003u;
    bo.replyDelayMs = options_.replyDelayMs;
    auto bus = std::make_unique<PtyBus>(bo);
    // A unit's flags come from whether its ID appears in each list. ParseIdList rejects repeats,
    // so dropUploads starts at exactly 1.
    for (int id : options_.ids) {
      Unit& u = bus->Model().AddUnit(id);
      for (int s : options_.silent) u.silent = u.silent || s == id;
      for (int s : options_.noNames) u.noNames = u.noNames || s == id;
      for (int s : options_.dropUpload)
        if (s == id) u.dropUploads = 1;
    }
    bus->Model().SetNoise(options_.noise, 0);
    const std::size_t index = buses_.size();
    // The callback captures the index, not the bus, so log lines say port=index+1. It captures
    // this, so it relies on the Simulator owning every bus.
    bus->onTraffic = [this, index](std::int64_t t, Traffic kind, std::span<const std::uint8_t> bytes,
                                   std::optional<std::int64_t> firstMs) {
      LogLine(t, kind == Traffic::Rx ? "RX" : kind == Traffic::Tx ? "TX" : "NOISE", bytes, index, firstMs);
    };
    std::string error;
    if (!bus->Open(error)) {
      std::fprintf(stderr, "k7310-sim: %s\n", error.c_str());
      return false;
    }
    buses_.push_back(std::move(bus));
  }
  // The link is made only after every bus has opened, since it needs the first bus's slave path.
  return options_.link.empty() || MakeLink();
}

// lstat looks at the link itself rather than its target, so a link to a pseudo-terminal that has
// gone is still seen as a link and replaced. If something recreates the path between unlink and
// symlink, symlink fails and SetUp fails.
bool Simulator::MakeLink() {
  struct stat st{};
  if (::lstat(options_.link.c_str(), &st) == 0) {
    // Only a link left behind by an earlier run is replaced; never a file or a device of someone else.
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "k7310-sim: %s exists and is not a symbolic link\n", options_.link.c_str());
      return false;
    }
    ::unlink(options_.link.c_str());
  }
  if (::symlink(buses_.front()->SlavePath().c_str(), options_.link.c_str()) != 0) {
    std::fprintf(stderr, "k7310-sim: symlink %s: %s\n", options_.link.c_str(), std::strerror(errno));
    return false;
  }
  linkMade_ = true;
  return true;
}

// linkMade_ is cleared first, so a later call does nothing. That matters because a hang-up of bus
// 0 and the end of Run both call it. readlink does not terminate the string, so only n bytes are
// compared.
void Simulator::RemoveLink() {
  if (!linkMade_) return;
  linkMade_ = false;
  // Leave it alone if someone has pointed it elsewhere meanwhile.
  char target[4096];
  const ssize_t n = ::readlink(options_.link.c_str(), target, sizeof target - 1);
  if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == buses_.front()->SlavePath())
    ::unlink(options_.link.c_str());
}

// Writes one line per event and flushes it at once. Time is truncated to ms, so 12345678 us logs
// as 12345. It checks ports as well as buses_.size(), so lines logged while SetUp is still adding
// buses already carry port=.
void Simulator::LogLine(std::int64_t nowUs, const char* tag, std::span<const std::uint8_t> bytes, std::size_t bus,
                        std::optional<std::int64_t> firstMs) {
  if (!log_) return;
  std::fprintf(log_, "%lld %s", static_cast<long long>(nowUs / 1000), tag);
  if (!bytes.empty()) std::fprintf(log_, " %s", ToHexText(bytes).c_str());
  if (buses_.size() > 1 || options_.ports > 1) std::fprintf(log_, " port=%zu", bus + 1);
  if (firstMs) std::fprintf(log_, " first=%lld", static_cast<long long>(*firstMs));
  std::fputc('\n', log_);
  std::fflush(log_);
}

// The IsOpen check makes a second hang-up a no-op, for example a hangup command after the timer
// fired. The HANGUP line is then logged only once.
void Simulator::HangUp(std::size_t bus, std::int64_t nowUs) {
  if (!buses_[bus]->IsOpen()) return;
  // The link goes first, so that whoever sees the hang-up finds it gone.
  if (bus == 0) RemoveLink();
  buses_[bus]->HangUp();
  LogLine(nowUs, "HANGUP", {}, bus);
}

// Applies one command to every bus. found is true if any bus matched, so a per-unit command
// reaches the unit with that ID on each bus. Blank lines get no answer. For name and active, each
// matching bus overwrites extra, so the answer carries the last bus's bytes. A parse failure
// answers "error" plus ParseControl's message.
void Simulator::HandleControl(const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  std::string error;
  const auto cmd = ParseControl(line, error);
  if (!cmd) {
    std::printf("error %s\n", error.c_str());
    std::fflush(stdout);
    return;
  }
  using K = ControlCommand::Kind;
  bool found = false;
  std::string extra;  // what the answer carries besides the command
  for (std::size_t b = 0; b < buses_.size(); ++b) {
    Bus& bus = buses_[b]->Model();
    switch (cmd->kind) {
      case K::Noise:
        bus.SetNoise(cmd->value != 0, NowUs() / 1000);
        found = true;
        break;
      case K::HangUp:
        // Value 0 means every port. With one port, "hangup 2" matches nothing and is answered
        // "error no such unit or port: hangup 2".
        if (cmd->value == 0 || static_cast<std::size_t>(cmd->value) == b + 1) {
          HangUp(b, NowUs());
          found = true;
        }
        break;
      // quit_ is only checked at the top of Run's loop, so the answer goes out first and the
      // current pass still services the buses.
      case K::Quit:
        quit_ = true;
        found = true;
        break;
      default:
        for (Unit& u : bus.Units()) {
          if (u.Id() != cmd->id) continue;
          found = true;
          if (cmd->kind == K::Silent) u.silent = true;
          if (cmd->kind == K::Talk) u.silent = u.noNames = false;
          if (cmd->kind == K::NoNames) u.noNames = true;
          if (cmd->kind == K::Names) u.noNames = false;
          if (cmd->kind == K::Temp) u.FixTemperatureRaw(cmd->value);
          if (cmd->kind == K::Atten) u.SetAttenuationDb(cmd->value);
          if (cmd->kind == K::DropUpload) ++u.dropUploads;
          if (cmd->kind == K::Recall) {
            // Same state change as reading area::kActiveGroup with group N, but no reply frame.
            // ParseControl has already limited N to 1..20.
            u.ActiveSet() = u.StoredGroup(cmd->value);
            u.Settings().LastLoadedGroup = static_cast<std::uint8_t>(cmd->value);
          }
          if (cmd->kind == K::Name) {
            GroupName& name = u.StoredName(cmd->value);
            if (cmd->bytes) {
              // Zeroed first so that a shorter new name leaves no old bytes behind. The answer
              // shows the name after any change.
              name.fill(0);
              std::copy(cmd->bytes->begin(), cmd->bytes->end(), name.begin());
            }
            extra = " " + ToHexText(name);
          }
          if (cmd->kind == K::Active)
            extra = " " + ToHexText(BuildFrame(u.DeviceIndex(), frame_type::kDataReply, 0, area::kActiveGroup, 0,
                                               u.ActiveSet()));
        }
    }
  }
  // first is never npos here: the check at the top returned for lines made only of " \t\r". So "
  // silent 3\r" echoes as "silent 3".
  const std::size_t first = line.find_first_not_of(" \t");
  const std::string text = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
  if (found) {
    std::printf("ok %s%s\n", text.c_str(), extra.c_str());
  } else {
    std::printf("error no such unit or port: %s\n", text.c_str());
  }
  std::fflush(stdout);
}

// EINTR and EAGAIN leave everything as it was. End of file or another error closes the channel,
// but a last line without a newline is still handled. Each complete line is handled in order of
// arrival, before the buses are serviced.
void Simulator::ReadControl() {
  char buf[512];
  const ssize_t n = ::read(stdin_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // Control channel closed: keep serving, just stop listening to it.
    stdin_ = -1;
    if (!controlBuf_.empty()) HandleControl(controlBuf_);
    controlBuf_.clear();
    return;
  }
  controlBuf_.append(buf, static_cast<std::size_t>(n));
  for (std::size_t nl; (nl = controlBuf_.find('\n')) != std::string::npos;) {
    const std::string line = controlBuf_.substr(0, nl);
    controlBuf_.erase(0, nl + 1);
    HandleControl(line);
  }
  // Bounds the buffer when no newline comes.
  if (controlBuf_.size() > 4096) controlBuf_.clear();  // no line that long is a command
}

// Returns the earliest of every bus's next wake-up and the hang-up deadline, both in us since
// start. It returns -1 (wait forever) when there are none. Example: wake at 12000500, now 12000000
// gives (500 + 999) / 1000 = 1 ms. Waits are capped at 60 s.
int Simulator::PollTimeoutMs(std::int64_t nowUs) const {
  std::optional<std::int64_t> wake;
  for (const auto& b : buses_)
    if (const auto w = b->NextWakeUs()) wake = wake ? std::min(*wake, *w) : *w;
  if (options_.hangupAfterMs && !hungUpByTimer_) {
    const std::int64_t w = *options_.hangupAfterMs * 1000;
    wake = wake ? std::min(*wake, w) : w;
  }
  if (!wake) return -1;
  if (*wake <= nowUs) return 0;
  const std::int64_t ms = (*wake - nowUs + 999) / 1000;  // rounded up: never wake early and spin
  return static_cast<int>(std::min<std::int64_t>(ms, 60000));
}

// Prints each bus's slave path on its own line before serving, so a caller can read them from
// stdout. Exits 1 if setup failed and 0 otherwise, a poll error included.
int Simulator::Run() {
  if (!SetUp()) {
    RemoveLink();
    return 1;
  }
  for (const auto& b : buses_) std::printf("%s\n", b->SlavePath().c_str());
  std::fflush(stdout);

  while (!quit_) {
    // Rebuilt each pass because stdin_ can become -1 and a bus's write state changes. Slot 0 is
    // the signal pipe, slot 1 is stdin and slot 2 + b is bus b.
    std::vector<pollfd> fds;
    fds.push_back({g_signalPipe[0], POLLIN, 0});
    fds.push_back({stdin_, POLLIN, 0});  // a negative fd is skipped by poll
    for (const auto& b : buses_) {
      short events = POLLIN;
      if (b->WriteBlocked()) events |= POLLOUT;
      fds.push_back({b->MasterFd(), events, 0});
    }
    const int rc = ::poll(fds.data(), fds.size(), PollTimeoutMs(NowUs()));
    // EINTR (a signal arrived) just loops; the pipe byte then wakes the next poll at once.
    if (rc < 0 && errno != EINTR) {
      std::fprintf(stderr, "k7310-sim: poll: %s\n", std::strerror(errno));
      break;
    }
    if (rc > 0 && fds[0].revents) break;  // SIGTERM or SIGINT
    // Control first: a command written before a request must hold for that request.
    if (rc > 0 && stdin_ >= 0 && fds[1].revents) ReadControl();
    const std::int64_t now = NowUs();
    // Checked on every wake-up, whatever rc is, since a timeout returns 0.
    if (options_.hangupAfterMs && !hungUpByTimer_ && now >= *options_.hangupAfterMs * 1000) {
      hungUpByTimer_ = true;
      for (std::size_t b = 0; b < buses_.size(); ++b) HangUp(b, now);
    }
    for (std::size_t b = 0; b < buses_.size(); ++b) {
      PtyBus& bus = *buses_[b];
      // Only open buses read input. Service runs for every bus on every pass, so timed replies go
      // out even when poll only timed out.
      if (rc > 0 && bus.IsOpen() && (fds[2 + b].revents & (POLLIN | POLLHUP | POLLERR))) bus.OnReadable(now);
      bus.Service(now);
    }
  }

  RemoveLink();
  for (const auto& b : buses_) b->HangUp();
  if (log_) std::fclose(log_);
  return 0;
}

}  // namespace
}  // namespace k7310::sim

// Exit status is 2 for bad options, 0 for --help, 1 when the pipe or setup fails, and otherwise
// Run's result.
int main(int argc, char** argv) {
  using namespace k7310::sim;
  SimOptions options;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "k7310-sim: %s\nTry 'k7310-sim --help'.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  // The pipe exists before the handlers are installed, so the handler always has a write end. Both
  // ends are non-blocking and close-on-exec.
  if (::pipe(g_signalPipe) != 0) return 1;
  for (int fd : g_signalPipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // sa_flags is zero, so there is no SA_RESTART and poll returns EINTR on a stop signal.
  struct sigaction sa{};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a closed stdout or log reader must not kill the buses
  Simulator sim(std::move(options));
  return sim.Run();
}
