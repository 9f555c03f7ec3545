#include "ctl/http_connections.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#endif

namespace k7310 {
namespace {

// What the socket reads from the system at a time: the most one connection keeps before the parser has taken it.
constexpr qint64 kReadChunk = 16 * 1024;
// Descriptors kept for the unit's port, the program's files and the listening socket.
constexpr int kDescriptorReserve = 64;
// Refused connections whose last bytes are still read: beyond these, a refused connection is closed at once, so that
// a flood of refused connections holds no more descriptors than this.
constexpr int kMaxLingering = 64;
// When every place is taken, the connection that has waited longest for its next whole request makes room for a new
// one, once it has had this long.
constexpr qint64 kEvictAfterMs = 1000;

QByteArray JsonError(const QString& text) {
  QByteArray escaped = text.toUtf8();
  escaped.replace('\\', "\\\\").replace('"', "\\\"");
  return "{\"error\":\"" + escaped + "\"}";
}

}  // namespace

const char* HttpReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

QByteArray HttpAnswerBytes(const HttpAnswer& answer, bool keepAlive) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + HttpReasonPhrase(answer.status) + "\r\n";
  if (answer.stream) {
    out += "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\n";
  } else {
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  }
  for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
  // A stream ends when the connection does; the client learns it from the close.
  out += keepAlive && !answer.close && !answer.stream ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!answer.stream) out += answer.body;
  return out;
}

struct HttpConnections::Connection {
  QTcpSocket* socket = nullptr;  // owned; deleted later when the connection goes
  QHostAddress peer;
  HttpRequestParser parser;
  QByteArray pending;  // read, not yet taken by the parser (at most kReadChunk)
  qint64 since = 0;    // the accept or the last answer (the clock's ms)
  bool stream = false;
  bool closing = false;  // answered for the last time: what comes is read and dropped until lingerMs
  qint64 closingSince = 0;

  explicit Connection(const HttpLimits& limits) : parser(limits) {}
};

HttpConnections::HttpConnections(Handler handler, HttpServerOptions options, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), options_(options) {
  clock_.start();
  totalCap_ = std::max(1, options_.maxConnections);
#ifdef Q_OS_UNIX
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    totalCap_ = std::clamp(static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - kDescriptorReserve - kMaxLingering,
                           8, totalCap_);
#endif
  sweep_.setInterval(std::clamp(std::min(options_.idleMs, options_.lingerMs) / 4, 10, 1000));
  connect(&sweep_, &QTimer::timeout, this, &HttpConnections::Sweep);
}

HttpConnections::~HttpConnections() {
  for (auto& c : connections_) {
    c->socket->disconnect(this);
    c->socket->abort();
    delete c->socket;
  }
  connections_.clear();
}

bool HttpConnections::Listen(const QHostAddress& address, quint16 port) {
  server_ = std::make_unique<QTcpServer>();
  if (!server_->listen(address, port)) {
    error_ = server_->errorString();
    server_.reset();
    return false;
  }
  connect(server_.get(), &QTcpServer::newConnection, this, &HttpConnections::Accept);
  sweep_.start();
  return true;
}

quint16 HttpConnections::Port() const { return server_ ? server_->serverPort() : 0; }

void HttpConnections::Accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(nullptr);
    socket->setReadBufferSize(kReadChunk);
    auto owned = std::make_unique<Connection>(options_.limits);
    Connection* c = owned.get();
    c->socket = socket;
    c->peer = socket->peerAddress();
    c->since = clock_.elapsed();
    const auto fromPeer = std::count_if(connections_.begin(), connections_.end(),
                                        [&](const auto& o) { return o->peer == c->peer && !o->closing; });
    const auto open = std::count_if(connections_.begin(), connections_.end(), [](const auto& o) { return !o->closing; });
    connections_.push_back(std::move(owned));
    connect(socket, &QTcpSocket::disconnected, this, [this, c] { Remove(c); });
    connect(socket, &QTcpSocket::readyRead, this, [this, c] { c->closing ? Linger(*c) : Read(*c); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
      // The last answer has gone: the client is told nothing more comes (it sees the answer, then the end).
      if (c->closing && c->socket->bytesToWrite() == 0 && c->socket->isValid()) {
#ifdef Q_OS_UNIX
        ::shutdown(static_cast<int>(c->socket->socketDescriptor()), SHUT_WR);
#endif
      }
    });
    if (fromPeer >= options_.maxPerAddress) {
      const QString what = QStringLiteral("%1 connections from this address are open; no more are taken").arg(fromPeer);
      emit Refused(c->peer, 503, what);
      CloseAfter(*c, {503, JsonError(what), {{"Retry-After", "5"}}, false, true});
      continue;
    }
    if (open >= totalCap_ && !MakeRoom()) {
      const QString what = QStringLiteral("%1 connections are open; no more are taken").arg(open);
      emit Refused(c->peer, 503, what);
      CloseAfter(*c, {503, JsonError(what), {{"Retry-After", "5"}}, false, true});
      continue;
    }
    if (socket->bytesAvailable() > 0) Read(*c);
  }
}

bool HttpConnections::MakeRoom() {
  const qint64 now = clock_.elapsed();
  Connection* oldest = nullptr;
  for (const auto& o : connections_)
    if (!o->closing && !o->stream && now - o->since >= kEvictAfterMs && (!oldest || o->since < oldest->since))
      oldest = o.get();
  if (!oldest) return false;
  const QString what = QStringLiteral("every place is taken; the connection that waited longest for a whole request "
                                      "makes room");
  if (oldest->parser.Started()) {
    emit Refused(oldest->peer, 408, what);
    CloseAfter(*oldest, {408, JsonError(what), {}, false, true});
  } else {
    QTcpSocket* socket = oldest->socket;
    Remove(oldest);
    socket->abort();
  }
  return true;
}

void HttpConnections::Read(Connection& c) {
  // Bytes after a stream's request are not requests: read and dropped.
  if (c.stream) {
    c.socket->skip(c.socket->bytesAvailable());
    return;
  }
  while (!c.closing) {
    if (c.pending.isEmpty()) {
      c.pending = c.socket->read(kReadChunk);
      if (c.pending.isEmpty()) return;
    }
    const std::size_t taken =
        c.parser.Feed(std::string_view(c.pending.constData(), static_cast<std::size_t>(c.pending.size())));
    c.pending.remove(0, static_cast<qsizetype>(taken));
    switch (c.parser.GetState()) {
      case HttpRequestParser::State::NeedMore: break;
      case HttpRequestParser::State::Failed: {
        const QString why = QString::fromStdString(c.parser.Reason());
        emit Refused(c.peer, c.parser.Status(), why);
        CloseAfter(c, {c.parser.Status(), JsonError(why), {}, false, true});
        return;
      }
      case HttpRequestParser::State::Complete: {
        const HttpRequest request = c.parser.Take();
        HttpAnswer answer = handler_(request, c.peer);
        if (answer.stream) {
          c.stream = true;
          c.socket->write(HttpAnswerBytes(answer, false));
          c.pending.clear();
          emit StreamOpened(c.socket);
          return;
        }
        if (!request.keepAlive || answer.close) {
          CloseAfter(c, answer);
          return;
        }
        if (!Answer(c, answer, true)) return;
        break;
      }
    }
  }
}

bool HttpConnections::Answer(Connection& c, const HttpAnswer& answer, bool keepAlive) {
  c.socket->write(HttpAnswerBytes(answer, keepAlive));
  c.since = clock_.elapsed();
  // Requests sent one after another without reading the answers: let go rather than keep them all.
  if (c.socket->bytesToWrite() > options_.answerBacklog) {
    emit Refused(c.peer, 0, QStringLiteral("over %1 bytes of answers left unread; the connection is cut").arg(options_.answerBacklog));
    QTcpSocket* socket = c.socket;
    Remove(&c);
    socket->abort();
    return false;
  }
  return true;
}

void HttpConnections::CloseAfter(Connection& c, const HttpAnswer& answer) {
  const auto lingering = std::count_if(connections_.begin(), connections_.end(), [](const auto& o) { return o->closing; });
  c.closing = true;
  c.closingSince = clock_.elapsed();
  c.pending.clear();
  c.socket->write(HttpAnswerBytes(answer, false));
  if (lingering < kMaxLingering) {
    Linger(c);
    return;
  }
  c.socket->flush();
  QTcpSocket* socket = c.socket;
  Remove(&c);
  socket->abort();
}

void HttpConnections::Linger(Connection& c) {
  c.socket->skip(c.socket->bytesAvailable());
}

void HttpConnections::Sweep() {
  const qint64 now = clock_.elapsed();
  std::vector<QTcpSocket*> cut;
  for (std::size_t i = connections_.size(); i-- > 0;) {
    Connection& c = *connections_[i];
    if (c.closing) {
      if (now - c.closingSince >= options_.lingerMs) cut.push_back(c.socket);
    } else if (!c.stream && now - c.since >= options_.idleMs) {
      if (c.parser.Started()) {
        const QString what = QStringLiteral("no whole request in %1 ms").arg(options_.idleMs);
        emit Refused(c.peer, 408, what);
        CloseAfter(c, {408, JsonError(what), {}, false, true});
      } else {
        cut.push_back(c.socket);  // an idle kept-alive connection: closed without a word, as HTTP allows
      }
    }
  }
  for (QTcpSocket* socket : cut) {
    const auto it = std::find_if(connections_.begin(), connections_.end(), [&](const auto& c) { return c->socket == socket; });
    if (it != connections_.end()) Remove(it->get());
    socket->abort();
  }
}

void HttpConnections::Remove(const Connection* c) {
  const auto it = std::find_if(connections_.begin(), connections_.end(), [&](const auto& o) { return o.get() == c; });
  if (it == connections_.end()) return;
  QTcpSocket* socket = (*it)->socket;
  socket->disconnect(this);
  socket->deleteLater();
  connections_.erase(it);
}

}  // namespace k7310
