// The HTTP/JSON API over one device backend (docs/http-api.md): snapshots of the connected unit from memory, flat
// action routes a control surface can call without a body, PUT of one value with a small JSON body, and a stream of
// changes as server-sent events. HttpConnections reads the requests within its limits; everything runs on the event
// loop and nothing waits: an action starts a verb or an operation and answers at once, a request while a long action
// holds the link is answered 409 (never queued), and a client that does not read its stream is dropped.
//
// Who may ask: a request whose Origin is not the API's own (a web page, "null" included) is refused; the Host must
// name an address the API listens on (or a name allowed by the caller), so that a name rebound to it gets nothing; a
// request that changes anything must carry what a browser cannot send without asking first (the JSON content type,
// or the token); and off the loopback every request must carry the token ("Authorization: Bearer ...").
#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/http_connections.h"
#include "ctl/unit_json.h"

class QTcpSocket;

namespace k7310 {

class DeviceBackend;
class GroupRecall;
class Operation;

inline constexpr quint16 kHttpApiDefaultPort = 7310;
// volume/up and volume/down move the master volume by this many positions: 5 x 0.2 dB = 1 dB.
inline constexpr int kVolumeStepPositions = 5;
// A stream client whose unread events pass this many bytes is dropped (it no longer reads).
inline constexpr qint64 kStreamBacklogLimit = 1 << 20;
// A comment line on every stream this often, so that a client (and the server) notices a dead connection.
inline constexpr int kStreamKeepAliveMs = 15000;
// Refused requests are logged one line each, at most this many a second; the rest are counted in the next line.
inline constexpr int kRefusalLinesPerSecond = 5;

// "127.0.0.1:7310", "[::1]:8080", "0.0.0.0", ":8080", "8080": the address and port to listen on; nullopt when the text
// is none of these. A missing address is 127.0.0.1, a missing port kHttpApiDefaultPort.
std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text);

class HttpApi : public QObject {
  Q_OBJECT

 public:
  // Over the backend's readings kept by the API itself, or by the caller.
  explicit HttpApi(DeviceBackend& backend, QObject* parent = nullptr);
  HttpApi(DeviceBackend& backend, const UnitReadings& readings, QObject* parent = nullptr);
  ~HttpApi() override;

  // The token every request must carry off the loopback (and which stands for the JSON content type on it).
  void SetToken(const QByteArray& token) { token_ = token; }
  // Host names the API answers to beside the addresses it listens on (a name of this machine, a proxy's name).
  void AllowHosts(const QStringList& names) { allowedHosts_ = names; }
  // Limits of the connections (tests shorten the time-outs); before Listen. Bodies are small JSON objects: the
  // default 4 KiB (HttpLimits) is refused (413) beyond, before it is read.
  void SetServerOptions(const HttpServerOptions& options) { serverOptions_ = options; }
  // Starts listening: 127.0.0.1 on kHttpApiDefaultPort unless the caller names another address (port 0: any free
  // port). False, with ErrorText(), when the port cannot be taken, or when the address is not a loopback one and no
  // token is set.
  bool Listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
              quint16 port = kHttpApiDefaultPort);
  quint16 Port() const { return port_; }
  QString ErrorText() const { return error_; }
  // Clients of the change stream now.
  int StreamClients() const;
  // Connections open now (streams included).
  int Connections() const;
  // Whether every request must carry the token (listening off the loopback).
  bool TokenRequired() const { return tokenRequired_; }

  // The group names' code page (k7310ctl --code-page); windows-1252 unless set.
  void SetCodePage(const std::string& codePage) { codePage_ = codePage; }

 signals:
  // A stream client came or went (for logs and tests).
  void StreamClientsChanged(int count);
  // A refused request, one line for the log ("refused 403 POST /api/v1/units/1/volume/up from 127.0.0.1: ...");
  // at most kRefusalLinesPerSecond a second.
  void Log(const QString& line);

 private:
  class Routes;
  struct Stream;
  friend class Routes;

  void WatchBackend();
  HttpAnswer Handle(const HttpRequest& request, const QHostAddress& peer);
  // Whether the Host header names this API; the names and addresses come from Listen.
  bool HostAllowed(const QString& host) const;
  void LogRefusal(const QHostAddress& peer, int status, const QString& what);
  // A new stream client: the full snapshot first.
  void AddStream(QTcpSocket* socket);
  // One event to every stream client.
  void Broadcast(const char* event, const QJsonObject& data);
  void Write(Stream& stream, const QByteArray& bytes);
  void DropStream(const Stream* stream);

  DeviceBackend& backend_;
  std::unique_ptr<UnitReadings> ownReadings_;
  const UnitReadings& readings_;
  std::unique_ptr<HttpConnections> server_;
  HttpServerOptions serverOptions_;
  std::unique_ptr<GroupRecall> recall_;
  std::vector<std::unique_ptr<Stream>> streams_;
  QTimer keepAlive_;
  QHostAddress address_;
  quint16 port_ = 0;
  QString error_;
  QByteArray token_;
  bool tokenRequired_ = false;
  QStringList allowedHosts_;
  std::vector<QHostAddress> hostAddresses_;  // the addresses a Host may name
  QStringList hostNames_;                    // the names a Host may name (lower case)
  // The refusal log's rate: lines in the current second, and those left out.
  qint64 logSecond_ = -1;
  int logLines_ = 0;
  int logLeftOut_ = 0;
  QTimer logFlush_;
  std::string codePage_ = kDefaultGroupNameCodePage;
};

}  // namespace k7310
