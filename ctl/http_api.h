// The HTTP/JSON API over one device backend (docs/http-api.md): snapshots of the connected unit from memory, flat
// action routes a control surface can call without a body, PUT of one value with a small JSON body, and a stream of
// changes as server-sent events. Qt's HTTP server parses the requests; everything runs on the event loop and nothing
// waits: an action starts a verb or an operation and answers at once, a request while a long action holds the link is
// answered 409 (never queued), and a client that does not read its stream is dropped.
#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/unit_json.h"

class QAbstractHttpServer;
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
// Bodies of PUT requests are small JSON objects; anything longer is refused (413).
inline constexpr qsizetype kBodyLimit = 4096;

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

  // Starts listening: 127.0.0.1 on kHttpApiDefaultPort unless the caller names another address (port 0: any free
  // port). False, with ErrorText(), when the port cannot be taken.
  bool Listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
              quint16 port = kHttpApiDefaultPort);
  quint16 Port() const { return port_; }
  QString ErrorText() const { return error_; }
  // Clients of the change stream now.
  int StreamClients() const;

  // The group names' code page (k7310ctl --code-page); windows-1252 unless set.
  void SetCodePage(const std::string& codePage) { codePage_ = codePage; }

 signals:
  // A stream client came or went (for logs and tests).
  void StreamClientsChanged(int count);

 private:
  class Server;
  struct Stream;
  friend class Server;

  void WatchBackend();
  // A new stream client: the full snapshot first.
  void AddStream(std::unique_ptr<Stream> stream);
  // One event to every stream client.
  void Broadcast(const char* event, const QJsonObject& data);
  void Write(Stream& stream, const QByteArray& bytes);
  void DropStream(const Stream* stream);

  DeviceBackend& backend_;
  std::unique_ptr<UnitReadings> ownReadings_;
  const UnitReadings& readings_;
  std::unique_ptr<Server> server_;
  std::unique_ptr<GroupRecall> recall_;
  std::vector<std::unique_ptr<Stream>> streams_;
  QTimer keepAlive_;
  QHostAddress address_;
  quint16 port_ = 0;
  QString error_;
  std::string codePage_ = kDefaultGroupNameCodePage;
};

}  // namespace k7310
