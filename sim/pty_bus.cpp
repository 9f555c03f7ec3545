/*
 * Bridges a pseudo-terminal master to the Bus model. OnReadable drains every byte the controller
 * wrote, passes each chunk to the bus with a millisecond clock, and queues the bus's replies in
 * the pacer with due times in microseconds. Service does the same for replies the bus produces on
 * its own timers. Flush then writes whatever the pacer reports as due, and notes in blocked_ when
 * the line could not take it all; NextWakeUs uses that note. Every entry point returns early once
 * master_ is closed, so Open must succeed before anything does work.
 */
#include "sim/pty_bus.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace k7310::sim {

namespace {

// Replies pile up only when nobody reads the other end; beyond this they are dropped.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

// Applies raw 8N1 at 9600 with hardware flow control off; VMIN 1 and VTIME 0 make a blocking read
// return as soon as one byte is there. Fails if reading or setting the attributes fails.
bool SetRaw9600(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Resetting to -1 lets HangUp and then the destructor both call this without closing the same
// descriptor number twice.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// bus_ takes its options in the initializer, so the copy is altered inside a lambda before the bus
// is built.
PtyBus::PtyBus(BusOptions options) : bus_([&] {
  options.keepLog = false;  // the front-end runs for hours; it logs through onTraffic
  return options;
}()) {
  // Only received frames are reported here; sent bytes are reported from Flush once fully written.
  // firstMs is given only when earlier than the current millisecond: a header at 1000 ms and a
  // body taken at nowUs 1003500 report firstMs 1000.
  bus_.onLog = [this](const LogEntry& e) {
    if (e.kind != Traffic::Rx || !onTraffic) return;
    onTraffic(nowUs_, Traffic::Rx, e.bytes, e.firstMs < nowUs_ / 1000 ? std::optional(e.firstMs) : std::nullopt);
  };
}

PtyBus::~PtyBus() {
  CloseFd(ownSlave_);
  CloseFd(master_);
}

bool PtyBus::Open(std::string& error) {
  const int m = posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0) {
    error = std::string("posix_openpt: ") + std::strerror(errno);
    return false;
  }
  master_ = m;
  const char* name = nullptr;
  // The name is assigned inside the condition, so it is read only after grantpt and unlockpt have
  // succeeded.
  if (grantpt(m) != 0 || unlockpt(m) != 0 || (name = ptsname(m)) == nullptr) {
    error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
    CloseFd(master_);
    return false;
  }
  slavePath_ = name;
  ownSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ownSlave_ < 0 || !SetRaw9600(ownSlave_)) {
    error = slavePath_ + ": " + std::strerror(errno);
    CloseFd(ownSlave_);
    CloseFd(master_);
    return false;
  }
  // Non-blocking, so the read loop in OnReadable ends on EAGAIN instead of stalling the caller.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyBus::OnReadable(std::int64_t nowUs) {
  if (master_ < 0) return;
  nowUs_ = nowUs;
  std::array<std::uint8_t, 4096> buf;
  // Drains the master completely, up to 4096 bytes per read, before flushing once.
  for (;;) {
    const ssize_t n = ::read(master_, buf.data(), buf.size());
    if (n > 0) {
      Queue(bus_.Receive(std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(n)), nowUs / 1000));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Our own slave descriptor keeps the master from ever reading end-of-file; if it does, the line is gone
    // and polling it further would only spin.
    std::fprintf(stderr, "k7310-sim: %s: read failed (%s), closing the bus\n", slavePath_.c_str(),
                 n == 0 ? "end of file" : std::strerror(errno));
    HangUp();
    return;
  }
  Flush(nowUs);
}

void PtyBus::Service(std::int64_t nowUs) {
  if (master_ < 0) return;
  nowUs_ = nowUs;
  Queue(bus_.Advance(nowUs / 1000));
  Flush(nowUs);
}

std::optional<std::int64_t> PtyBus::NextWakeUs() const {
  if (master_ < 0) return std::nullopt;
  std::optional<std::int64_t> wake;
  // While a write is blocked, the pacer's due time is ignored: it is already due and would wake
  // the caller at once; the caller waits for writability instead.
  if (!blocked_) wake = pacer_.NextWakeUs();
  if (const auto ms = bus_.NextEventMs()) wake = wake ? std::min(*wake, *ms * 1000) : *ms * 1000;
  return wake;
}

void PtyBus::HangUp() {
  CloseFd(ownSlave_);
  CloseFd(master_);
  // Drops every queued reply along with the descriptors.
  pacer_.Clear();
  blocked_ = false;
  bus_.HangUp();
}

void PtyBus::Queue(std::vector<Outgoing> out) {
  for (Outgoing& o : out) {
    // A reply that would push the queue past 64 KiB is dropped whole: with 65530 bytes queued, a
    // 10-byte reply (65540) is skipped, though a later 6-byte one still fits.
    if (pacer_.QueuedBytes() + o.bytes.size() > kMaxQueuedBytes) continue;
    pacer_.Enqueue(std::move(o.bytes), o.kind, o.dueMs * 1000);
  }
}

void PtyBus::Flush(std::int64_t nowUs) {
  // Cleared on entry; set again only if this pass ends with data it could not write.
  blocked_ = false;
  for (;;) {
    const std::span<const std::uint8_t> due = pacer_.Due(nowUs);
    if (due.empty()) return;
    const ssize_t n = ::write(master_, due.data(), due.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        blocked_ = true;
      } else {
        std::fprintf(stderr, "k7310-sim: %s: write failed (%s)\n", slavePath_.c_str(), std::strerror(errno));
        pacer_.Clear();  // retrying at once would spin
      }
      return;
    }
    // Consume yields a piece only when its last byte has gone, so partial writes report nothing.
    if (auto done = pacer_.Consume(static_cast<std::size_t>(n)); done && onTraffic)
      onTraffic(nowUs, done->kind, done->bytes, std::nullopt);
    // A short write means the line's buffer is full; the rest stays queued until the master is
    // writable again.
    if (static_cast<std::size_t>(n) < due.size()) {
      blocked_ = true;
      return;
    }
  }
}

}  // namespace k7310::sim
