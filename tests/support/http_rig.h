// The HTTP API's end-to-end rig: the headless backend connected to unit 1 of k7310-sim, the API over it on a free
// loopback port, and Qt's HTTP client to call it (a plain client and a change-stream client).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <optional>
#include <vector>

#include "ctl/http_api.h"
#include "ctl/unit_json.h"
#include "backend/device_backend.h"
#include "link/serial_link.h"
#include "protocol/group_block.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

namespace k7310::test {

inline constexpr int kDeadlineMs = 20000;

struct Answer {
  int status = 0;
  QJsonObject body;
  QByteArray contentType;
  QByteArray allow;
};

// One HTTP client (its own connections).
class Client {
 public:
  explicit Client(quint16 port) : port_(port) {}
  // A request that changes something says its body is JSON (or would be), as the API asks of every such request.
  QNetworkReply* Start(const QByteArray& method, const QString& path, const QByteArray& body = {},
                       const QByteArray& origin = {}) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)));
    if (method != "GET") request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!origin.isEmpty()) request.setRawHeader("Origin", origin);
    return nam_.sendCustomRequest(request, method, body);
  }
  static Answer Result(QNetworkReply* reply) {
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->rawHeader("Content-Type");
    a.allow = reply->rawHeader("Allow");
    a.body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return a;
  }
  Answer Call(const QByteArray& method, const QString& path, const QByteArray& body = {},
              const QByteArray& origin = {}) {
    QNetworkReply* reply = Start(method, path, body, origin);
    EXPECT_TRUE(WaitUntil([reply] { return reply->isFinished(); }, kDeadlineMs)) << path.toStdString();
    return Result(reply);
  }
  QNetworkAccessManager& Nam() { return nam_; }

 private:
  quint16 port_;
  QNetworkAccessManager nam_;
};

// A client of the change stream: the events as they came.
class EventClient {
 public:
  struct Event {
    QString name;
    QJsonObject data;
  };
  explicit EventClient(Client& client) {
    reply_ = client.Start("GET", QStringLiteral("/api/v1/events"));
    QObject::connect(reply_, &QNetworkReply::readyRead, [this] { Read(); });
  }
  ~EventClient() { reply_->abort(); reply_->deleteLater(); }
  // Waits for the next event called `name` for which `pred` holds; the events before it are passed over.
  std::optional<Event> Next(const QString& name, const std::function<bool(const QJsonObject&)>& pred = {}) {
    std::optional<Event> found;
    WaitUntil(
        [&] {
          while (next_ < events_.size()) {
            const Event& e = events_[next_++];
            if (e.name == name && (!pred || pred(e.data))) {
              found = e;
              return true;
            }
          }
          return false;
        },
        kDeadlineMs);
    return found;
  }
  QNetworkReply* Reply() { return reply_; }

 private:
  void Read() {
    buffer_ += reply_->readAll();
    for (qsizetype end; (end = buffer_.indexOf("\n\n")) >= 0;) {
      const QByteArray block = buffer_.left(end);
      buffer_.remove(0, end + 2);
      Event e;
      for (const QByteArray& line : block.split('\n')) {
        if (line.startsWith("event: ")) e.name = QString::fromUtf8(line.mid(7));
        if (line.startsWith("data: ")) e.data = QJsonDocument::fromJson(line.mid(6)).object();
      }
      if (!e.name.isEmpty()) events_.push_back(e);
    }
  }
  QNetworkReply* reply_;
  QByteArray buffer_;
  std::vector<Event> events_;
  std::size_t next_ = 0;
};

// The backend connected to unit 1 of the simulator, and the API over it on a free port.
struct Rig {
  QCoreApplication& app = App();
  Sim sim{{"--ids", "1"}};
  SerialLink serial;
  DeviceBackend backend;
  UnitReadings readings{backend};
  HttpApi api{backend, readings};
  quint16 port = 0;

  Rig() {
    if (sim.paths.isEmpty()) return;
    const QString path = sim.paths[0];
    backend.SetSerialLink(&serial);
    backend.SetPortSource([path] { return QStringList{path}; });
    backend.Start();
    bool names = false;
    QObject::connect(&backend, &DeviceBackend::GroupNamesReceived, [&names] { names = true; });
    backend.SelectDevice(0);
    backend.SelectPort(0);
    EXPECT_EQ(backend.Connect(), VerbResult::Queued);
    EXPECT_TRUE(WaitUntil(
        [&] { return backend.State() == ConnectionState::Connected && names && readings.Last().has_value(); },
        kDeadlineMs));
    EXPECT_TRUE(api.Listen(QHostAddress(QHostAddress::LocalHost), 0)) << api.ErrorText().toStdString();
    port = api.Port();
  }
  // What the unit holds now, decoded.
  ParameterModel UnitHolds() {
    ParameterModel m;
    EXPECT_TRUE(DecodeBlock(sim.ActiveBlock(1), m));
    return m;
  }
};

inline QString Unit(const char* rest = "") { return QStringLiteral("/api/v1/units/1") + QLatin1String(rest); }

}  // namespace k7310::test
