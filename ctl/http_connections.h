// The API's connections: a TCP server on the event loop that reads each request through HttpRequestParser (so that
// nothing beyond the header and body limits is ever kept), hands whole requests to a handler and writes its answers.
// It holds a client to what a small local API needs: a cap on connections (in all, and from one address) answered 503
// beyond it (when every place is taken, the connection that has waited longest for a whole request makes room first), an idle time-out from the accept or the last answer to the next whole request (a request sent slowly
// gains nothing), answers a client leaves unread capped like a stream's backlog, "Connection: close" and HTTP/1.0
// honoured. A refused request is answered with its status and closed; the few bytes the client still sends are read
// and dropped for a moment so that it sees the answer rather than a reset.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ctl/http_request.h"

class QTcpServer;
class QTcpSocket;

namespace k7310 {

struct HttpServerOptions {
  HttpLimits limits;
  // A connection with no whole request this long after its accept or its last answer is closed (408 when a request
  // had begun).
  int idleMs = 20000;
  // How long a refused or closing connection's last bytes are read and dropped before it is cut.
  int lingerMs = 2000;
  // Connections at once, in all and from one address; the total is lowered to what the process's descriptor limit
  // leaves (with room for the unit's port and the program's files).
  int maxConnections = 256;
  int maxPerAddress = 64;
  // A client whose unread answers pass this many bytes (requests sent without reading the answers) is cut.
  qint64 answerBacklog = 1 << 20;
};

struct HttpAnswer {
  int status = 200;
  QByteArray body;  // JSON, or nothing
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // beyond Content-Type, Content-Length, Connection
  // An event stream: the headers go now, the body is written later through the socket StreamOpened gives.
  bool stream = false;
  // Close the connection after this answer, whatever the request asked.
  bool close = false;
};

// The words of a status line ("Not Found"); "Unknown" for a status the API does not use.
const char* HttpReasonPhrase(int status);
// A whole answer's bytes.
QByteArray HttpAnswerBytes(const HttpAnswer& answer, bool keepAlive);

class HttpConnections : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<HttpAnswer(const HttpRequest& request, const QHostAddress& peer)>;

  HttpConnections(Handler handler, HttpServerOptions options, QObject* parent = nullptr);
  ~HttpConnections() override;

  bool Listen(const QHostAddress& address, quint16 port);
  quint16 Port() const;
  QString ErrorText() const { return error_; }
  // Connections open now (streams included).
  int Open() const { return static_cast<int>(connections_.size()); }
  // The cap on connections in all, after the descriptor limit.
  int TotalCap() const { return totalCap_; }

 signals:
  // An answer of `stream`: the socket is the API's to write to from now on (the connection still closes it).
  void StreamOpened(QTcpSocket* socket);
  // A request or connection refused before the handler saw it (malformed, too long, too slow, too many), one line.
  void Refused(const QHostAddress& peer, int status, const QString& what);

 private:
  struct Connection;

  void Accept();
  // Closes the connection that has waited longest for its next whole request (not a stream), when one has waited a
  // while; false when none may go.
  bool MakeRoom();
  void Read(Connection& c);
  // Writes the answer; false when the connection was cut on the way (its backlog) and `c` is gone.
  bool Answer(Connection& c, const HttpAnswer& answer, bool keepAlive);
  // Answers, then reads and drops what still comes for lingerMs, then cuts.
  void CloseAfter(Connection& c, const HttpAnswer& answer);
  void Linger(Connection& c);
  void Sweep();
  void Remove(const Connection* c);

  Handler handler_;
  HttpServerOptions options_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<std::unique_ptr<Connection>> connections_;
  QTimer sweep_;
  QElapsedTimer clock_;
  int totalCap_ = 0;
  QString error_;
};

}  // namespace k7310
