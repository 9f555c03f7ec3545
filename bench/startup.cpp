// bench_startup: starts programs that print "first-paint: <CLOCK_MONOTONIC microseconds> [rss-kb: <VmRSS>]" on
// stdout, and reports for each the time from the start of the process to its first painted window and its resident
// memory (VmRSS) then (as the program read it at that moment, else read from /proc/PID/status at once) and after a
// settling time. Several rounds, each starting every program once in turn, so that a change of the
// machine's load falls on all of them alike; the median is the figure, the fastest run beside it (a start that the
// machine slowed down is slower in every part of it; the fastest runs are the ones it left alone). The first program
// is the baseline: every other one is also given as a multiple of it.
//
//   bench_startup [--runs N] [--settle MS] [--timeout MS] -- LABEL PROGRAM [ARGS...] [-- LABEL PROGRAM [ARGS...]]...
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

long long MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

struct Run {
  double firstPaintMs = -1;
  long rssAtPaintKb = -1;
  long rssSettledKb = -1;
  long hwmKb = -1;
};

// Reads the child's output until the first-paint line or the deadline; drains it afterwards so it never blocks.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  // Waits until deadline (monotonic us) for a line starting with prefix; returns the rest of it, or "".
  std::string WaitFor(const char* prefix, long long deadline) {
    const std::size_t n = std::strlen(prefix);
    for (;;) {
      std::size_t eol;
      while ((eol = buf_.find('\n')) != std::string::npos) {
        std::string line = buf_.substr(0, eol);
        buf_.erase(0, eol + 1);
        if (line.compare(0, n, prefix) == 0) return line.substr(n);
      }
      if (!Read(deadline)) return "";
    }
  }
  void DrainUntil(long long deadline) {
    while (Read(deadline)) buf_.clear();
  }

 private:
  bool Read(long long deadline) {
    const long long left = deadline - MonotonicMicros();
    if (left <= 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left / 1000) + 1) <= 0) return MonotonicMicros() < deadline;
    char chunk[4096];
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    buf_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }
  int fd_;
  bool closed_ = false;
  std::string buf_;
};

Run RunOnce(char** argv, int settleMs, int timeoutMs) {
  Run r;
  int out[2];
  if (pipe(out) != 0) return r;
  const long long t0 = MonotonicMicros();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  close(out[1]);
  Output output(out[0]);
  const std::string at = output.WaitFor("first-paint: ", t0 + timeoutMs * 1000LL);
  if (!at.empty()) {
    r.firstPaintMs = static_cast<double>(std::atoll(at.c_str()) - t0) / 1000.0;
    const std::size_t rss = at.find("rss-kb: ");
    r.rssAtPaintKb = rss != std::string::npos ? std::atol(at.c_str() + rss + 8) : StatusKb(pid, "VmRSS");
    output.DrainUntil(MonotonicMicros() + settleMs * 1000LL);
    r.rssSettledKb = StatusKb(pid, "VmRSS");
    r.hwmKb = StatusKb(pid, "VmHWM");
  } else {
    std::fprintf(stderr, "bench_startup: no first-paint line from %s within %d ms\n", argv[0], timeoutMs);
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  return r;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Program {
  std::string label;
  std::vector<char*> command;  // null-terminated
  std::vector<double> paint;
  std::vector<long> rssPaint, rssSettled, hwm;
};

double MiB(long kb) { return static_cast<double>(kb) / 1024.0; }

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, settleMs = 2000, timeoutMs = 20000;
  int i = 1;
  for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--settle") == 0) settleMs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--timeout") == 0) timeoutMs = std::atoi(argv[i + 1]);
    else break;
  }
  std::vector<Program> programs;
  while (i < argc && std::strcmp(argv[i], "--") == 0) {
    ++i;
    Program p;
    if (i < argc) p.label = argv[i++];
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) p.command.push_back(argv[i]);
    if (p.command.empty()) {
      programs.clear();
      break;
    }
    p.command.push_back(nullptr);
    programs.push_back(std::move(p));
  }
  if (programs.empty() || i != argc) {
    std::fprintf(stderr, "usage: bench_startup [--runs N] [--settle MS] [--timeout MS] -- LABEL PROGRAM [ARGS...] "
                         "[-- LABEL PROGRAM [ARGS...]]...\n");
    return 2;
  }
  for (int k = 0; k < runs; ++k) {
    for (Program& p : programs) {
      const Run r = RunOnce(p.command.data(), settleMs, timeoutMs);
      if (r.firstPaintMs < 0) return 1;
      std::printf("%s run %d: first paint %.1f ms, VmRSS %ld kB at paint, %ld kB after %d ms, VmHWM %ld kB\n",
                  p.label.c_str(), k + 1, r.firstPaintMs, r.rssAtPaintKb, r.rssSettledKb, settleMs, r.hwmKb);
      p.paint.push_back(r.firstPaintMs);
      p.rssPaint.push_back(r.rssAtPaintKb);
      p.rssSettled.push_back(r.rssSettledKb);
      p.hwm.push_back(r.hwmKb);
    }
  }
  for (const Program& p : programs) {
    std::printf("%s median of %d: first paint %.1f ms (min %.1f), VmRSS %.1f MiB at paint, %.1f MiB settled, "
                "VmHWM %.1f MiB\n",
                p.label.c_str(), runs, Median(p.paint), Fastest(p.paint),
                MiB(Median(p.rssPaint)), MiB(Median(p.rssSettled)), MiB(Median(p.hwm)));
  }
  const Program& base = programs.front();
  for (std::size_t k = 1; k < programs.size(); ++k) {
    const Program& p = programs[k];
    std::printf("%s against %s: first paint %.2fx (fastest runs %.2fx), VmRSS %.2fx at paint, %.2fx settled\n",
                p.label.c_str(), base.label.c_str(), Median(p.paint) / Median(base.paint),
                Fastest(p.paint) / Fastest(base.paint), MiB(Median(p.rssPaint)) / MiB(Median(base.rssPaint)),
                MiB(Median(p.rssSettled)) / MiB(Median(base.rssSettled)));
  }
  std::fflush(stdout);
  return 0;
}
