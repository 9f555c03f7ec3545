// `k7310ctl serve` as a program against k7310-sim, attacked the way a web page, a stranger on the network or a
// misbehaving client would: raw requests on plain sockets (so that any header can be sent or left out), the unit's
// state read back to show that a refused request changed nothing, the server's memory and descriptors read from
// /proc while it is under load. Every wait is a condition under a generous limit; the figures are printed, never
// asserted as times.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "protocol/group_block.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

namespace k7310::test {
namespace {

constexpr int kLimitMs = 30000;

// A figure of the process from /proc/PID/status, in KiB ("VmRSS", "VmHWM").
long ProcKib(qint64 pid, const char* field) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':')) return line.mid(qstrlen(field) + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

int OpenDescriptors(qint64 pid) {
  return static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// What came back on one connection: the status (0: none) and the whole text.
struct Reply {
  int status = 0;
  QByteArray head, body;
  bool closed = false;  // the server closed the connection
};

Reply ParseReply(const QByteArray& bytes) {
  Reply r;
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  if (!bytes.startsWith("HTTP/1.1 ") || end < 0) return r;
  r.status = bytes.mid(9, 3).toInt();
  r.head = bytes.left(end);
  r.body = bytes.mid(end + 4);
  return r;
}

// A connection from `from` (another loopback address is another client) on which the test writes what it likes.
class Raw {
 public:
  Raw(quint16 port, const QString& from = QStringLiteral("127.0.0.1")) {
    socket_.bind(QHostAddress(from), 0);
    socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    socket_.waitForConnected(kLimitMs);
  }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(kLimitMs);
  }
  // Reads until the server closes the connection or one whole answer has come.
  Reply Read() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kLimitMs) {
      buffer_ += socket_.readAll();
      Reply r = ParseReply(buffer_);
      if (r.status) {
        const QRegularExpression length(QStringLiteral("Content-Length: (\\d+)"), QRegularExpression::CaseInsensitiveOption);
        const auto m = length.match(QString::fromLatin1(r.head));
        if (m.hasMatch() && r.body.size() >= m.captured(1).toInt()) {
          buffer_.remove(0, r.head.size() + 4 + m.captured(1).toInt());
          r.body.truncate(m.captured(1).toInt());
          return r;
        }
      }
      if (socket_.state() != QAbstractSocket::ConnectedState) {
        r.closed = true;
        return r;
      }
      socket_.waitForReadyRead(200);
    }
    return ParseReply(buffer_);
  }
  // Waits for the server to close the connection (false: still open at the limit).
  bool WaitClosed(int limitMs = kLimitMs) {
    QElapsedTimer t;
    t.start();
    while (socket_.state() == QAbstractSocket::ConnectedState && t.elapsed() < limitMs) {
      socket_.waitForReadyRead(100);
      buffer_ += socket_.readAll();
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
  }
  QTcpSocket& Socket() { return socket_; }

 private:
  QTcpSocket socket_;
  QByteArray buffer_;
};

// The simulator with unit 1 and `k7310ctl serve` connected to it, its configuration folder a fresh one.
class Serve {
 public:
  // `descriptors`: the server's limit of open files (0: as this process's).
  explicit Serve(QStringList more = {}, const QString& listen = QStringLiteral("127.0.0.1:0"), rlim_t descriptors = 0) {
    if (sim_.paths.isEmpty()) return;
    if (descriptors)
      proc_.setChildProcessModifier([descriptors] {
        const rlimit files{descriptors, descriptors};
        ::setrlimit(RLIMIT_NOFILE, &files);
      });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    proc_.setProcessEnvironment(env);
    proc_.start(QStringLiteral(K7310_CTL_PATH), QStringList{QStringLiteral("serve"), QStringLiteral("--port"),
                                                           sim_.paths[0], QStringLiteral("--id"), QStringLiteral("1"),
                                                           QStringLiteral("--listen"), listen}
                                                    << more);
    const QRegularExpression serving(QStringLiteral("serving unit 1 on http://(\\S+):(\\d+)/"));
    EXPECT_TRUE(WaitUntil(
        [&] {
          err_ += QString::fromUtf8(proc_.readAllStandardError());
          const auto m = serving.match(err_);
          if (m.hasMatch()) port_ = static_cast<quint16>(m.captured(2).toUInt());
          return port_ != 0 || proc_.state() == QProcess::NotRunning;
        },
        kLimitMs))
        << err_.toStdString();
    EXPECT_NE(port_, 0) << err_.toStdString();
  }
  ~Serve() {
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished(2000);
  }
  quint16 Port() const { return port_; }
  qint64 Pid() const { return proc_.processId(); }
  // What the server wrote on stderr so far.
  QString Err() {
    err_ += QString::fromUtf8(proc_.readAllStandardError());
    return err_;
  }
  QString ConfigFolder() const { return config_.path(); }
  Sim& Simulator() { return sim_; }
  QByteArray Host() const { return "127.0.0.1:" + QByteArray::number(port_); }

  // One request on a connection of its own.
  Reply Ask(const QByteArray& request, const QString& from = QStringLiteral("127.0.0.1")) {
    Raw raw(port_, from);
    raw.Send(request);
    return raw.Read();
  }
  // The unit's master volume as the API reports it.
  int Volume() {
    const Reply r = Ask("GET /api/v1/units/1 HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n");
    return QJsonDocument::fromJson(r.body).object()["main"].toObject()["volume"].toInt(-1);
  }

 private:
  bool app_ = (App(), true);
  QTemporaryDir config_;
  Sim sim_{{"--ids", "1"}};
  QProcess proc_;
  QString err_;
  quint16 port_ = 0;
};

QByteArray VolumeUp(const QByteArray& headers) {
  return "POST /api/v1/units/1/volume/up HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
}

// Who may ask, on the loopback: the Origin, the content type that a browser cannot send without asking first, the
// Host, the token, and the unit's ID as plain decimal only. A refused request changes nothing on the unit and leaves
// one line in the server's log.
TEST(HttpGuard, WhoMayAskOnTheLoopback) {
  Serve serve;
  ASSERT_NE(serve.Port(), 0);
  const QByteArray host = "Host: " + serve.Host() + "\r\n";
  const QByteArray json = "Content-Type: application/json\r\n";
  const struct {
    const char* what;
    QByteArray request;
    int status;
  } cases[] = {
      {"a sandboxed page", VolumeUp(host + json + "Origin: null\r\n"), 403},
      {"a page of another site", VolumeUp(host + json + "Origin: http://example.org\r\n"), 403},
      {"another local web app", VolumeUp(host + json + "Origin: http://localhost:8080\r\n"), 403},
      {"the API's own origin", VolumeUp(host + json + "Origin: http://" + serve.Host() + "\r\n"), 200},
      {"no content type", VolumeUp(host), 403},
      {"a form's content type", VolumeUp(host + "Content-Type: application/x-www-form-urlencoded\r\n"), 403},
      {"text/plain", VolumeUp(host + "Content-Type: text/plain\r\n"), 403},
      {"JSON with a charset", VolumeUp(host + "Content-Type: Application/JSON; charset=utf-8\r\n"), 200},
      {"a wrong token", VolumeUp(host + json + "Authorization: Bearer 0123\r\n"), 401},
      {"a rebound name", VolumeUp("Host: evil.example:" + QByteArray::number(serve.Port()) + "\r\n" + json), 403},
      {"localhost", VolumeUp("Host: localhost:" + QByteArray::number(serve.Port()) + "\r\n" + json), 200},
      {"no Host", VolumeUp(json), 400},
      {"two Hosts", VolumeUp(host + host + json), 400},
      {"a signed ID", "POST /api/v1/units/+1/volume/up HTTP/1.1\r\n" + host + json + "Connection: close\r\n\r\n", 404},
      {"a leading zero", "POST /api/v1/units/01/volume/up HTTP/1.1\r\n" + host + json + "Connection: close\r\n\r\n", 404},
      {"an encoded space", "POST /api/v1/units/%201/volume/up HTTP/1.1\r\n" + host + json + "Connection: close\r\n\r\n", 404},
      {"an encoded NUL", "POST /api/v1/units/1%00/volume/up HTTP/1.1\r\n" + host + json + "Connection: close\r\n\r\n", 404},
      {"ID 257", "POST /api/v1/units/257/volume/up HTTP/1.1\r\n" + host + json + "Connection: close\r\n\r\n", 404},
      {"a read needs no content type", "GET /api/v1/units/1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 200},
      {"a WebSocket handshake is a plain request",
       "GET /api/v1/units/1 HTTP/1.1\r\n" + host + "Upgrade: websocket\r\nConnection: Upgrade, close\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n", 200},
  };
  // From the middle of the range, so that every step shows.
  ASSERT_EQ(serve.Ask("PUT /api/v1/units/1/volume HTTP/1.1\r\n" + host + json +
                      "Content-Length: 17\r\nConnection: close\r\n\r\n{\"position\": 100}")
                .status,
            200);
  int steps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = serve.Ask(c.request);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
    if (c.status >= 400) {
      EXPECT_FALSE(QJsonDocument::fromJson(r.body).object()["error"].toString().isEmpty());
    }
    if (c.status == 401) {
      EXPECT_TRUE(r.head.contains("WWW-Authenticate: Bearer"));
    }
    if (c.status == 200 && c.request.startsWith("POST")) ++steps;
  }
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(serve.Volume(), 100 + steps * 5);
  ParameterModel held;
  EXPECT_TRUE(WaitUntil(
      [&] { return DecodeBlock(serve.Simulator().ActiveBlock(1), held) && held.MasterVolume == 100 + steps * 5; },
      kLimitMs));
  EXPECT_FALSE(serve.Err().contains("WebSocket", Qt::CaseInsensitive)) << serve.Err().toStdString();
  // One line a refusal, with who asked and why.
  EXPECT_TRUE(WaitUntil([&] { return serve.Err().contains("refused 403 from 127.0.0.1: POST /api/v1/units/1/volume/up: "
                                                          "requests from web pages are refused"); },
                        kLimitMs))
      << serve.Err().toStdString();
}

// A burst of refused requests: the log keeps its rate and counts the rest, so that none goes unrecorded.
TEST(HttpGuard, TheRefusalLogKeepsItsRateAndCountsTheRest) {
  Serve serve;
  ASSERT_NE(serve.Port(), 0);
  const int before = static_cast<int>(serve.Err().count(QStringLiteral("refused 403")));
  constexpr int kBurst = 40;
  std::vector<std::unique_ptr<Raw>> raws;
  for (int i = 0; i < kBurst; ++i) raws.push_back(std::make_unique<Raw>(serve.Port()));
  QElapsedTimer t;
  t.start();
  for (auto& r : raws) r->Socket().write(VolumeUp("Host: " + serve.Host() + "\r\nOrigin: null\r\n"));
  for (auto& r : raws) EXPECT_EQ(r->Read().status, 403);
  const QRegularExpression more(QStringLiteral("refused (\\d+) more requests"));
  int shown = 0, counted = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QString err = serve.Err();
        shown = static_cast<int>(err.count(QStringLiteral("refused 403"))) - before;
        counted = 0;
        for (auto it = more.globalMatch(err); it.hasNext();) counted += it.next().captured(1).toInt();
        return shown + counted == kBurst;
      },
      kLimitMs))
      << shown << " shown, " << counted << " counted\n"
      << serve.Err().toStdString();
  // Five lines a second at most, over however long the burst took.
  EXPECT_LE(shown, 5 * static_cast<int>(t.elapsed() / 1000 + 2));
  EXPECT_GT(counted, 0);
}

// Off the loopback: a warning at the start, a token made once with mode 0600 and shown by --show-token, every request
// refused without it, and the Host checked against the machine's addresses and the names allowed.
TEST(HttpGuard, OffTheLoopbackEveryRequestNeedsTheToken) {
  Serve serve({QStringLiteral("--allow-host"), QStringLiteral("k7310.example")}, QStringLiteral("0.0.0.0:0"));
  ASSERT_NE(serve.Port(), 0);
  EXPECT_TRUE(serve.Err().contains("warning: the API listens beyond this machine")) << serve.Err().toStdString();
  const QString tokenPath = serve.ConfigFolder() + QStringLiteral("/k7310/api-token");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(tokenPath).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QProcess show;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), serve.ConfigFolder());
  show.setProcessEnvironment(env);
  show.start(QStringLiteral(K7310_CTL_PATH), {QStringLiteral("serve"), QStringLiteral("--show-token")});
  ASSERT_TRUE(show.waitForFinished(kLimitMs));
  EXPECT_EQ(show.exitCode(), 0);
  const QByteArray token = show.readAllStandardOutput().trimmed();
  EXPECT_EQ(token.size(), 64);
  QFile file(tokenPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().trimmed(), token);

  const QByteArray port = QByteArray::number(serve.Port());
  const QByteArray bearer = "Authorization: Bearer " + token + "\r\n";
  const auto get = [&](const QByteArray& headers) {
    return "GET /api/v1/units/1 HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
  };
  QByteArray other;  // an address of this machine beyond the loopback, when it has one
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) other = a.toString().toLatin1();
  const struct {
    const char* what;
    QByteArray request;
    int status;
  } cases[] = {
      {"a read without the token", get("Host: 127.0.0.1:" + port + "\r\n"), 401},
      {"the stream without the token",
       "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n", 401},
      {"a read with the token", get("Host: 127.0.0.1:" + port + "\r\n" + bearer), 200},
      {"a change without the token",
       VolumeUp("Host: 127.0.0.1:" + port + "\r\nContent-Type: application/json\r\n"), 401},
      {"a change with the token", VolumeUp("Host: 127.0.0.1:" + port + "\r\n" + bearer), 200},
      {"a wrong token", get("Host: 127.0.0.1:" + port + "\r\nAuthorization: Bearer " + QByteArray(64, 'a') + "\r\n"), 401},
      {"the token without Bearer", get("Host: 127.0.0.1:" + port + "\r\nAuthorization: " + token + "\r\n"), 401},
      {"a rebound name with the token", get("Host: evil.example:" + port + "\r\n" + bearer), 403},
      {"an allowed name", get("Host: k7310.example:" + port + "\r\n" + bearer), 200},
      {"localhost", get("Host: localhost\r\n" + bearer), 200},
      {"this machine's address", get("Host: " + (other.isEmpty() ? QByteArray("127.0.0.1") : other) + "\r\n" + bearer), 200},
      {"a web page with the token", get("Host: 127.0.0.1:" + port + "\r\n" + bearer + "Origin: null\r\n"), 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = serve.Ask(c.request);
    EXPECT_EQ(r.status, c.status) << r.body.toStdString();
  }
  EXPECT_FALSE(serve.Err().contains(QString::fromLatin1(token))) << "the log shows no token";

  // A token file others may read is refused, not used.
  ASSERT_EQ(::chmod(QFile::encodeName(tokenPath).constData(), 0644), 0);
  QProcess refused;
  refused.setProcessEnvironment(env);
  refused.start(QStringLiteral(K7310_CTL_PATH),
                {QStringLiteral("serve"), QStringLiteral("--port"), serve.Simulator().paths[0], QStringLiteral("--id"),
                 QStringLiteral("1"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
  ASSERT_TRUE(refused.waitForFinished(kLimitMs));
  EXPECT_EQ(refused.exitCode(), 1);
  EXPECT_TRUE(refused.readAllStandardError().contains("chmod 600"));
}

// A specific address is the only one a Host may name (besides the allowed names); a loopback name is refused there.
TEST(HttpGuard, TheHostOfOneAddress) {
  QByteArray address;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol) address = a.toString().toLatin1();
  if (address.isEmpty()) GTEST_SKIP() << "this machine has no address beyond the loopback";
  Serve serve({}, QString::fromLatin1(address) + QStringLiteral(":0"));
  ASSERT_NE(serve.Port(), 0);
  QFile file(serve.ConfigFolder() + QStringLiteral("/k7310/api-token"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bearer = "Authorization: Bearer " + file.readAll().trimmed() + "\r\n";
  const auto ask = [&](const QByteArray& host) {
    QTcpSocket s;
    s.connectToHost(QHostAddress(QString::fromLatin1(address)), serve.Port());
    EXPECT_TRUE(s.waitForConnected(kLimitMs));
    s.write("GET /api/v1/units/1 HTTP/1.1\r\nHost: " + host + "\r\n" + bearer + "Connection: close\r\n\r\n");
    QByteArray bytes;
    while (s.waitForReadyRead(kLimitMs)) bytes += s.readAll();
    return ParseReply(bytes + s.readAll()).status;
  };
  EXPECT_EQ(ask(address + ":" + QByteArray::number(serve.Port())), 200);
  EXPECT_EQ(ask("localhost"), 403);
  EXPECT_EQ(ask("127.0.0.1"), 403);
  EXPECT_EQ(ask("evil.example"), 403);
}

// The IPv6 loopback: its address in brackets and localhost name the API; another name does not.
TEST(HttpGuard, TheHostOnTheIpv6Loopback) {
  {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHostIPv6), 0)) GTEST_SKIP() << "no IPv6 loopback here";
  }
  Serve serve({}, QStringLiteral("[::1]:0"));
  ASSERT_NE(serve.Port(), 0);
  const QByteArray port = QByteArray::number(serve.Port());
  const auto ask = [&](const QByteArray& host) {
    QTcpSocket s;
    s.connectToHost(QHostAddress(QHostAddress::LocalHostIPv6), serve.Port());
    EXPECT_TRUE(s.waitForConnected(kLimitMs));
    s.write("GET /api/v1/units/1 HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    QByteArray bytes;
    while (s.waitForReadyRead(kLimitMs)) bytes += s.readAll();
    return ParseReply(bytes + s.readAll()).status;
  };
  EXPECT_EQ(ask("[::1]:" + port), 200);
  EXPECT_EQ(ask("localhost:" + port), 200);
  EXPECT_EQ(ask("evil.example:" + port), 403);
  EXPECT_EQ(ask("[::1"), 403);
}

// A body, a header block or a chunked body far over the limits is refused before it is read: the server's memory
// stays near its idle figure however much a client sends; answers left unread are capped too.
TEST(HttpGuard, WhatIsTooLongIsRefusedBeforeItIsRead) {
  Serve serve;
  ASSERT_NE(serve.Port(), 0);
  const qint64 pid = serve.Pid();
  const QByteArray head = "Host: " + serve.Host() + "\r\nContent-Type: application/json\r\n";
  ASSERT_EQ(serve.Volume() >= 0, true);
  const long idle = ProcKib(pid, "VmRSS");
  ASSERT_GT(idle, 0);
  constexpr qint64 kFifty = 50LL << 20;
  const QByteArray chunk(64 * 1024, 'a');
  // Sends `start`, then up to 50 MB of `fill` while the server keeps the connection; the status and the time to it.
  const auto attack = [&](const char* what, const QByteArray& start, const QByteArray& fill, int status) {
    SCOPED_TRACE(what);
    Raw raw(serve.Port());
    QElapsedTimer t;
    t.start();
    raw.Send(start);
    qint64 sent = 0;
    while (sent < kFifty && raw.Connected() && !raw.Socket().bytesAvailable()) {
      raw.Socket().write(fill);
      raw.Socket().waitForBytesWritten(1000);
      sent += fill.size();
    }
    const Reply r = raw.Read();
    EXPECT_EQ(r.status, status) << r.body.toStdString();
    std::printf("%s: %d after %lld ms and %lld bytes sent; resident %ld KiB (idle %ld KiB)\n", what, r.status,
                static_cast<long long>(t.elapsed()), static_cast<long long>(sent), ProcKib(pid, "VmRSS"), idle);
  };
  attack("a 50 MB body", "PUT /api/v1/units/1/volume HTTP/1.1\r\n" + head + "Content-Length: 52428800\r\n\r\n", chunk, 413);
  attack("a 50 MB header", "GET /api/v1/units/1 HTTP/1.1\r\n" + head + "X-Long: ", chunk, 431);
  attack("a 50 MB chunked body", "PUT /api/v1/units/1/volume HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + chunk + "\r\n", 413);
  // Eight at once.
  std::vector<std::unique_ptr<Raw>> eight;
  for (int i = 0; i < 8; ++i) {
    eight.push_back(std::make_unique<Raw>(serve.Port()));
    eight.back()->Send("PUT /api/v1/units/1/volume HTTP/1.1\r\n" + head + "Content-Length: 52428800\r\n\r\n" + chunk);
  }
  for (auto& r : eight) EXPECT_EQ(r->Read().status, 413);
  // 100,000 requests sent at once and never read: the server cuts the connection at its backlog.
  {
    Raw raw(serve.Port());
    QByteArray many;
    const QByteArray one = "GET /api/v1/units/1 HTTP/1.1\r\nHost: " + serve.Host() + "\r\n\r\n";
    for (int i = 0; i < 100000; ++i) many += one;
    raw.Socket().setReadBufferSize(1);  // this client reads nothing
    raw.Socket().write(many);
    EXPECT_TRUE(WaitUntil([&] { return raw.Socket().state() != QAbstractSocket::ConnectedState || raw.Socket().bytesToWrite() == 0; }, kLimitMs));
    EXPECT_TRUE(raw.WaitClosed());
    std::printf("100,000 pipelined requests never read: cut; resident %ld KiB\n", ProcKib(pid, "VmRSS"));
  }
  const long peak = ProcKib(pid, "VmHWM");
  std::printf("idle %ld KiB, peak %ld KiB\n", idle, peak);
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer keeps freed memory in quarantine: the server's resident figure then says nothing of what it
  // kept. The plain build checks it.
  (void)peak;
#else
  EXPECT_LT(peak - idle, 16 * 1024) << "the server kept what it was sent";
#endif
  EXPECT_GE(serve.Volume(), 0) << "still serving";
}

// Idle and half-sent connections: a cap from one address (503 beyond it) while a client from another address is
// served, all closed by the idle time-out, and "Connection: close" and HTTP/1.0 honoured.
TEST(HttpGuard, IdleConnectionsAreCappedAndClosedWhileOthersAreServed) {
  Serve serve({QStringLiteral("--idle-timeout"), QStringLiteral("3000")});
  ASSERT_NE(serve.Port(), 0);
  const qint64 pid = serve.Pid();
  const int descriptors = OpenDescriptors(pid);
  const QByteArray get = "GET /api/v1/units/1 HTTP/1.1\r\nHost: " + serve.Host() + "\r\n";

  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 500; ++i) {
    idle.push_back(std::make_unique<Raw>(serve.Port()));
    idle.back()->Socket().write("PUT /api/v1/units/1/volume HTTP/1.1\r\nHost: " + serve.Host() + "\r\nContent-Len");
  }
  int refused = 0;
  for (auto& r : idle) r->Socket().waitForBytesWritten(1000);
  // A client from another address is served meanwhile; one more from the crowded address is not.
  const Reply other = serve.Ask(get + "Connection: close\r\n\r\n", QStringLiteral("127.0.0.2"));
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(serve.Ask(get + "Connection: close\r\n\r\n").status, 503);
  const int held = OpenDescriptors(pid) - descriptors;
  std::printf("500 half-sent requests from one address: %d descriptors held\n", held);
  // The 64 it serves from one address, at most 64 refused ones being closed, and the odd one in passing.
  EXPECT_LE(held, 64 + 64 + 8);
  // Each is answered and closed: 503 at once beyond the cap, 408 at the time-out.
  for (auto& r : idle) {
    // Beyond the connections being closed, a refused one is closed at once: its client may see the reset first.
    const Reply a = r->Read();
    EXPECT_TRUE(a.status == 503 || a.status == 408 || (a.status == 0 && a.closed)) << a.status;
    refused += a.status != 408;
    EXPECT_TRUE(r->WaitClosed());
  }
  std::printf("%d refused (503 or closed at once), %d closed by the time-out\n", refused, 500 - refused);
  EXPECT_GE(refused, 500 - 64);
  EXPECT_TRUE(WaitUntil([&] { return OpenDescriptors(pid) <= descriptors; }, kLimitMs)) << OpenDescriptors(pid);
  EXPECT_EQ(serve.Ask(get + "Connection: close\r\n\r\n").status, 200);

  // Kept alive: two answers on one connection, which then stays open.
  Raw kept(serve.Port());
  kept.Send(get + "\r\n" + get + "\r\n");
  EXPECT_EQ(kept.Read().status, 200);
  EXPECT_EQ(kept.Read().status, 200);
  EXPECT_TRUE(kept.Connected());
  // "Connection: close" and HTTP/1.0: the answer says so and the server closes.
  for (const QByteArray& request : {get + "Connection: close\r\n\r\n",
                                    QByteArray("GET /api/v1/units/1 HTTP/1.0\r\nHost: " + serve.Host() + "\r\n\r\n")}) {
    Raw raw(serve.Port());
    raw.Send(request);
    const Reply r = raw.Read();
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.head.contains("Connection: close"));
    EXPECT_TRUE(raw.WaitClosed());
  }
  // The kept-alive connection is closed by the idle time-out.
  EXPECT_TRUE(kept.WaitClosed());
}

// Under a low descriptor limit, idle connections from several addresses fill every place: a new client is still
// served, as the connection that waited longest for a whole request makes room for it.
TEST(HttpGuard, UnderALowDescriptorLimitANewClientIsServed) {
  // The idle time-out far beyond the wait below: the place is made by the cap, not by the time-out.
  Serve serve({QStringLiteral("--idle-timeout"), QStringLiteral("120000")}, QStringLiteral("127.0.0.1:0"), 256);
  ASSERT_NE(serve.Port(), 0);
  const qint64 pid = serve.Pid();
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 296; ++i) {
    idle.push_back(std::make_unique<Raw>(serve.Port(), QStringLiteral("127.0.0.%1").arg(2 + i / 60)));
    idle.back()->Socket().write("PUT /api/v1/units/1/volume HTTP/1.1\r\nHost: " + serve.Host() + "\r\nContent-Len");
  }
  for (auto& r : idle) r->Socket().waitForBytesWritten(1000);
  const int held = OpenDescriptors(pid);
  std::printf("296 half-sent requests from 5 addresses under a limit of 256 descriptors: %d open\n", held);
  EXPECT_LT(held, 256);
  const QByteArray get = "GET /api/v1/units/1 HTTP/1.1\r\nHost: " + serve.Host() + "\r\nConnection: close\r\n\r\n";
  // A place is made once the oldest has waited a moment: asked again until then.
  int status = 0;
  EXPECT_TRUE(WaitUntil([&] { return (status = serve.Ask(get, QStringLiteral("127.0.0.100")).status) == 200; }, kLimitMs))
      << status;
}

// A port already taken: one line and exit 1 at once, before anything goes to the unit.
TEST(HttpGuard, APortAlreadyTakenFailsBeforeTheUnitIsAsked) {
  App();
  Sim sim{{"--ids", "1"}};
  ASSERT_FALSE(sim.paths.isEmpty());
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH),
          {QStringLiteral("serve"), QStringLiteral("--port"), sim.paths[0], QStringLiteral("--id"), QStringLiteral("1"),
           QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(taken.serverPort())});
  ASSERT_TRUE(p.waitForFinished(kLimitMs));
  EXPECT_EQ(p.exitCode(), 1);
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
  EXPECT_TRUE(err.startsWith("k7310ctl: cannot listen on 127.0.0.1:")) << err.toStdString();
  for (const WireLine& l : sim.Received()) ADD_FAILURE() << "the unit was sent " << l.hex;
}

}  // namespace
}  // namespace k7310::test
