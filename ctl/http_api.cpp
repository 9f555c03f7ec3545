#include "ctl/http_api.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <functional>

#include "eq/scales.h"
#include "link/device_backend.h"
#include "presets/backend/group_actions.h"
#include "protocol/model.h"

namespace k7310 {
namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponder::StatusCode;

struct Answer {
  Status status = Status::Ok;
  QJsonObject body;
  QByteArray allow;  // 405: the methods the resource takes
};

Answer Error(Status status, const QString& text, QJsonObject more = {}) {
  more["error"] = text;
  return {status, more, {}};
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

QByteArray Header(const QHttpServerRequest& request, const char* name) {
  for (const auto& [key, value] : request.headers())
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// A flag of the query: "?toggle", "?on=1", "?on=0" (also true/false).
std::optional<bool> QueryFlag(const QUrlQuery& query, const QString& key) {
  if (!query.hasQueryItem(key)) return std::nullopt;
  const QString v = query.queryItemValue(key).toLower();
  if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on")) return true;
  if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off")) return false;
  return std::nullopt;
}

// The answer to a verb, with the state after it.
Answer FromVerb(VerbResult result, QJsonObject state) {
  state["result"] = QString::fromLatin1(VerbResultName(result));
  switch (result) {
    case VerbResult::Queued:
    case VerbResult::Stored:
    case VerbResult::InBroadcast:
    case VerbResult::NotReady: return {Status::Ok, state, {}};
    case VerbResult::Refused: return Error(Status::BadRequest, QStringLiteral("the unit cannot take this value"), state);
    case VerbResult::Busy: return Error(Status::Conflict, QStringLiteral("a long action holds the link"), state);
    case VerbResult::NoLink:
    case VerbResult::LinkUp:
    case VerbResult::UsbLink: return Error(Status::Conflict, QStringLiteral("not possible on this link now"), state);
  }
  return {Status::InternalServerError, state, {}};
}

// A verb, then the answer with the state it left (read after the verb has run).
template <typename State>
Answer Then(VerbResult result, State state) {
  return FromVerb(result, state());
}

QByteArray EventBytes(const char* event, const QJsonObject& data) {
  return QByteArray("event: ") + event + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

}  // namespace

std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool digits = false;
  const uint bare = t.toUInt(&digits);
  if (digits) {
    if (bare > 65535) return std::nullopt;
    return std::make_pair(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(bare));
  }
  // An IPv6 address without brackets (and so without a port).
  if (const QHostAddress bare(t); !bare.isNull() && bare.protocol() == QAbstractSocket::IPv6Protocol)
    return std::make_pair(bare, kHttpApiDefaultPort);
  if (t.startsWith(QLatin1Char(':'))) t.prepend(QStringLiteral("127.0.0.1"));
  const QUrl url(QStringLiteral("http://") + t, QUrl::StrictMode);
  if (!url.isValid() || !url.path().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
    return std::nullopt;
  const QString host = url.host();
  QHostAddress address;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    address = QHostAddress(QHostAddress::LocalHost);
  else if (!address.setAddress(host))
    return std::nullopt;
  const int port = url.port(kHttpApiDefaultPort);
  if (port < 0 || port > 65535) return std::nullopt;
  return std::make_pair(address, static_cast<quint16>(port));
}

// A client of the change stream: its socket and the responder that wrote its headers.
struct HttpApi::Stream {
  QPointer<QTcpSocket> socket;
  std::unique_ptr<QHttpServerResponder> responder;
};

// Qt's server parses each request; this routes it. Every request is answered before the call returns, except the
// change stream, whose responder the API keeps.
class HttpApi::Server : public QAbstractHttpServer {
 public:
  explicit Server(HttpApi& api) : api_(api) {}

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

 private:
  Answer Route(const QHttpServerRequest& request, bool& stream);
  Answer Unit(const QStringList& path, Method method, const QHttpServerRequest& request);
  Answer Action(const QStringList& rest, Method method, const QHttpServerRequest& request);

  HttpApi& api_;
};

bool HttpApi::Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  bool stream = false;
  const Answer answer = Route(request, stream);
  QHttpServerResponder responder = makeResponder(request, socket);
  if (stream) {
    auto s = std::make_unique<Stream>();
    s->socket = socket;
    s->responder = std::make_unique<QHttpServerResponder>(std::move(responder));
    s->responder->writeStatusLine(Status::Ok);
    s->responder->writeHeader("Content-Type", "text/event-stream");
    s->responder->writeHeader("Cache-Control", "no-cache");
    api_.AddStream(std::move(s));
    return true;
  }
  const QJsonDocument body(answer.body);
  if (answer.allow.isEmpty())
    responder.write(body, {{"Cache-Control", "no-store"}}, answer.status);
  else
    responder.write(body, {{"Allow", answer.allow}, {"Cache-Control", "no-store"}}, answer.status);
  return true;
}

Answer HttpApi::Server::Route(const QHttpServerRequest& request, bool& stream) {
  // A browser page on another site could reach a local port by a simple POST; only local pages and clients that send
  // no Origin (control surfaces, home automation, curl) are served. On a loopback address the Host must be local too,
  // so that a name rebound to 127.0.0.1 gets nothing.
  const QByteArray origin = Header(request, "Origin");
  if (!origin.isEmpty() && origin != "null" && !IsLoopbackHost(QUrl(QString::fromLatin1(origin)).host()))
    return Error(Status::Forbidden, QStringLiteral("requests from web pages of other sites are refused"));
  if (api_.address_.isLoopback()) {
    const QUrl host(QStringLiteral("http://") + QString::fromLatin1(Header(request, "Host")));
    if (!IsLoopbackHost(host.host()))
      return Error(Status::Forbidden, QStringLiteral("the API answers only requests to a local address"));
  }
  if (request.body().size() > kBodyLimit) return Error(Status::PayloadTooLarge, QStringLiteral("the body is too long"));

  const QStringList path = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const Method method = request.method();
  const auto notFound = [&] {
    return Error(Status::NotFound, QStringLiteral("no such resource: %1").arg(request.url().path()));
  };
  if (path.size() < 3 || path[0] != QLatin1String("api") || path[1] != QLatin1String("v1")) return notFound();
  if (path.size() == 3 && path[2] == QLatin1String("events")) {
    if (method != Method::Get) return {Status::MethodNotAllowed, {{"error", "the stream takes GET"}}, "GET"};
    stream = true;
    return {};
  }
  if (path[2] != QLatin1String("units")) return notFound();
  if (path.size() == 3) {
    if (method != Method::Get) return {Status::MethodNotAllowed, {{"error", "the list takes GET"}}, "GET"};
    QJsonArray units;
    const ConnectionState state = api_.backend_.State();
    if (state != ConnectionState::Disconnected) units.append(UnitSnapshot(api_.backend_, api_.readings_, api_.codePage_));
    return {Status::Ok, {{"units", units}}, {}};
  }
  return Unit(path.mid(3), method, request);
}

Answer HttpApi::Server::Unit(const QStringList& path, Method method, const QHttpServerRequest& request) {
  DeviceBackend& backend = api_.backend_;
  bool number = false;
  const int id = path[0].toInt(&number);
  // The backend talks to one unit: the one it is connected to (or connecting to). Any other ID is not found.
  const ConnectionState state = backend.State();
  const bool one = state == ConnectionState::Connected || state == ConnectionState::Connecting;
  const int connected = backend.Session().DeviceIndex + 1;
  if (!number || !one || id != connected) {
    const QJsonValue unit = one ? QJsonValue(connected) : QJsonValue(QJsonValue::Null);
    return Error(Status::NotFound,
                 one ? QStringLiteral("unit %1 is not connected; the connected unit is %2").arg(path[0]).arg(connected)
                     : QStringLiteral("unit %1 is not connected; no unit is").arg(path[0]),
                 {{"connectedUnit", unit}, {"state", QString::fromLatin1(StateName(state))}});
  }
  if (path.size() == 1) {
    if (method != Method::Get) return {Status::MethodNotAllowed, {{"error", "a unit takes GET"}}, "GET"};
    return {Status::Ok, UnitSnapshot(backend, api_.readings_, api_.codePage_), {}};
  }
  return Action(path.mid(1), method, request);
}

Answer HttpApi::Server::Action(const QStringList& rest, Method method, const QHttpServerRequest& request) {
  DeviceBackend& backend = api_.backend_;
  const QUrlQuery query(request.url());
  const auto notFound = [&] {
    return Error(Status::NotFound, QStringLiteral("no such resource: %1").arg(request.url().path()));
  };
  // The route first (404), then its method (405), then whether the link is free (409), then the request (400).
  struct Route {
    QByteArray allow;
    std::function<Answer()> run;
  };
  std::optional<Route> route;
  const auto is = [&](int i, const char* word) { return rest.size() > i && rest[i] == QLatin1String(word); };
  // The JSON body's number or flag at `key`.
  QJsonObject body;
  QString bodyError;
  const auto parseBody = [&] {
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
      bodyError = QStringLiteral("the body must be a JSON object");
      return false;
    }
    body = doc.object();
    return true;
  };
  const auto number = [&](const char* key) -> std::optional<double> {
    const QJsonValue v = body.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    return v.toDouble();
  };
  const auto badBody = [&](const QString& expected) {
    return Error(Status::BadRequest, bodyError.isEmpty() ? QStringLiteral("expected a body %1").arg(expected)
                                                         : bodyError + QStringLiteral(", e.g. ") + expected);
  };
  const auto output = [&](int c) { return QJsonObject{{"output", QLatin1String(ChannelKey(c))}, {"value", OutputJson(backend, c)}}; };
  const auto mainState = [&] { return QJsonObject{{"main", MainJson(backend)}}; };
  const auto channelState = [&](int c) { return c == kMain ? mainState() : output(c); };

  if (rest.size() == 3 && is(0, "groups") && is(2, "recall")) {
    route = Route{"POST", [&]() -> Answer {
                    bool ok = false;
                    const int group = rest[1].toInt(&ok);
                    if (!ok || group < 1 || group > kGroupItems)
                      return Error(Status::NotFound, QStringLiteral("groups are 1..%1").arg(kGroupItems));
                    const VerbResult r = api_.recall_->Begin(group - 1);
                    if (r != VerbResult::Queued) return FromVerb(r, {{"group", group}});
                    return {Status::Accepted,
                            {{"result", "queued"}, {"operation", QString::fromLatin1(api_.recall_->Name())}, {"group", group}},
                            {}};
                  }};
  } else if ((rest.size() == 1 || rest.size() == 2) && is(0, "volume")) {
    if (rest.size() == 2 && (is(1, "up") || is(1, "down"))) {
      const int step = is(1, "up") ? kVolumeStepPositions : -kVolumeStepPositions;
      route = Route{"POST", [&, step] {
                      const int to = std::clamp(backend.Model().MasterVolume + step, 0, kMaxMasterVolume);
                      return Then(backend.SetMasterVolume(to), [&] { return mainState(); });
                    }};
    } else if (rest.size() == 1) {
      route = Route{"PUT", [&]() -> Answer {
                      if (!parseBody()) return badBody(QStringLiteral("{\"db\": -20.0} or {\"position\": 201}"));
                      int position = 0;
                      if (const auto p = number("position")) {
                        position = static_cast<int>(std::lround(std::clamp(*p, 0.0, double(kMaxMasterVolume))));
                      } else if (const auto db = number("db")) {
                        position = static_cast<int>(std::lround(std::clamp((*db + 60.2) / 0.2, 1.0, double(kMaxMasterVolume))));
                      } else if (body.value(QLatin1String("db")).isNull() && body.contains(QLatin1String("db"))) {
                        position = 0;  // {"db": null}: muted
                      } else {
                        return badBody(QStringLiteral("{\"db\": -20.0} or {\"position\": 201}"));
                      }
                      return Then(backend.SetMasterVolume(position), [&] { return mainState(); });
                    }};
    }
  } else if (rest.size() >= 3 && is(0, "outputs")) {
    const int c = ChannelOfKey(rest[1]);
    const bool output = c >= 0 && c < kOutputCount;
    const QString what = rest[2];
    if (c < 0) return Error(Status::NotFound, QStringLiteral("outputs are high, mid, low (and main for polarity and delay)"));
    if (rest.size() == 3 && (what == QLatin1String("mute") || what == QLatin1String("polarity")) &&
        (output || what == QLatin1String("polarity"))) {
      const bool mute = what == QLatin1String("mute");
      const auto current = [&, c, mute] {
        const ParameterModel& m = backend.Model();
        return mute ? m.OutOn[static_cast<std::size_t>(c)] == 0 : m.OutPolarity[static_cast<std::size_t>(c)] != 0;
      };
      const auto apply = [&, c, mute](bool on) {
        return Then(mute ? backend.SetOutOn(c, !on) : backend.SetPolarity(c, on), [&] { return channelState(c); });
      };
      const char* key = mute ? "muted" : "inverted";
      if (method == Method::Post) {
        route = Route{"POST, PUT", [&, current, apply]() -> Answer {
                        if (query.hasQueryItem(QStringLiteral("toggle"))) return apply(!current());
                        if (const auto on = QueryFlag(query, QStringLiteral("on"))) return apply(*on);
                        return Error(Status::BadRequest, QStringLiteral("expected ?toggle, ?on=1 or ?on=0"));
                      }};
      } else {
        route = Route{"POST, PUT", [&, apply, key]() -> Answer {
                        const QString example = QStringLiteral("{\"%1\": true}").arg(QLatin1String(key));
                        if (!parseBody()) return badBody(example);
                        const QJsonValue v = body.value(QLatin1String(key));
                        if (!v.isBool()) return badBody(example);
                        return apply(v.toBool());
                      }};
      }
    } else if (rest.size() == 3 && what == QLatin1String("gain") && output) {
      route = Route{"PUT", [&, c]() -> Answer {
                      const auto db = parseBody() ? number("db") : std::nullopt;
                      if (!db) return badBody(QStringLiteral("{\"db\": -3.0}"));
                      return Then(backend.SetOutGainDb(c, *db), [&] { return channelState(c); });
                    }};
    } else if (rest.size() == 4 && what == QLatin1String("gain") && output && (is(3, "up") || is(3, "down"))) {
      // One dB: ten entries of the gain table.
      const int delta = is(3, "up") ? 10 : -10;
      route = Route{"POST", [&, c, delta] {
                      const int to = std::clamp(backend.Model().OutGainIndex[static_cast<std::size_t>(c)] + delta, 0,
                                                MaxOutGainIndex(c));
                      return Then(backend.SetOutGain(c, to), [&] { return channelState(c); });
                    }};
    } else if (rest.size() == 3 && what == QLatin1String("delay")) {
      route = Route{"PUT", [&, c]() -> Answer {
                      if (!parseBody()) return badBody(QStringLiteral("{\"ms\": 1.5} or {\"steps\": 71}"));
                      double steps = 0;
                      if (const auto s = number("steps"))
                        steps = *s;
                      else if (const auto ms = number("ms"))
                        steps = *ms / kDelayStepMs;
                      else
                        return badBody(QStringLiteral("{\"ms\": 1.5} or {\"steps\": 71}"));
                      const int clamped = static_cast<int>(std::lround(std::clamp(steps, 0.0, double(kMaxDelaySteps))));
                      return Then(backend.SetDelay(c, clamped), [&] { return channelState(c); });
                    }};
    }
  }
  if (!route) return notFound();
  const auto methodName = [](Method m) -> QByteArray {
    switch (m) {
      case Method::Get: return "GET";
      case Method::Put: return "PUT";
      case Method::Post: return "POST";
      default: return "?";
    }
  };
  const QList<QByteArray> allowed = route->allow.split(',');
  if (std::none_of(allowed.begin(), allowed.end(), [&](const QByteArray& m) { return m.trimmed() == methodName(method); }))
    return {Status::MethodNotAllowed,
            {{"error", QStringLiteral("this resource takes %1").arg(QString::fromLatin1(route->allow))}},
            route->allow};
  // Nothing is queued behind a long action: the caller tries again when the stream says it has ended.
  if (const Operation* op = backend.Runner().Current())
    return Error(Status::Conflict, QStringLiteral("%1 holds the link; try again when it ends").arg(QLatin1String(op->Name())),
                 {{"busy", QString::fromLatin1(op->Name())}});
  return route->run();
}

// --- The API ------------------------------------------------------------------------------------------------------

HttpApi::HttpApi(DeviceBackend& backend, QObject* parent)
    : QObject(parent),
      backend_(backend),
      ownReadings_(std::make_unique<UnitReadings>(backend)),
      readings_(*ownReadings_) {
  WatchBackend();
}

HttpApi::HttpApi(DeviceBackend& backend, const UnitReadings& readings, QObject* parent)
    : QObject(parent), backend_(backend), readings_(readings) {
  WatchBackend();
}

HttpApi::~HttpApi() {
  // The responders go before the server that owns their sockets.
  streams_.clear();
  server_.reset();
}

bool HttpApi::Listen(const QHostAddress& address, quint16 port) {
  server_ = std::make_unique<Server>(*this);
  address_ = address;
  port_ = server_->listen(address, port);
  if (port_ == 0) {
    error_ = QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port);
    server_.reset();
    return false;
  }
  return true;
}

int HttpApi::StreamClients() const { return static_cast<int>(streams_.size()); }

void HttpApi::WatchBackend() {
  recall_ = std::make_unique<GroupRecall>(backend_);
  const auto snapshot = [this] { Broadcast("snapshot", UnitSnapshot(backend_, readings_, codePage_)); };
  connect(&backend_, &DeviceBackend::StateChanged, this, snapshot);
  connect(&backend_, &DeviceBackend::ModelApplied, this, snapshot);
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this, snapshot](ModelChange change) {
    switch (change.kind) {
      case ModelChange::Output:
      case ModelChange::Limiter:
        if (change.index >= 0 && change.index < kOutputCount)
          Broadcast("output", {{"output", QLatin1String(ChannelKey(change.index))}, {"value", OutputJson(backend_, change.index)}});
        // Polarity and delay of Main are kept with the outputs' arrays.
        if (change.index == kMain) Broadcast("main", MainJson(backend_));
        break;
      case ModelChange::Main: Broadcast("main", MainJson(backend_)); break;
      case ModelChange::Btl:
      case ModelChange::Device: Broadcast("settings", SettingsJson(backend_)); break;
      case ModelChange::Address: snapshot(); break;
      default: break;  // the EQ and the crossovers are not in the snapshot
    }
  });
  connect(&backend_, &DeviceBackend::DeviceSettingsReceived, this, [this] {
    QJsonObject settings = SettingsJson(backend_);
    settings["activeGroupName"] = GroupsJson(backend_, codePage_)["activeGroupName"];
    Broadcast("settings", settings);
  });
  connect(&backend_, &DeviceBackend::GroupNamesReceived, this, [this] { Broadcast("groups", GroupsJson(backend_, codePage_)); });
  connect(&readings_, &UnitReadings::Changed, this, [this] { Broadcast("status", ReadingsJson(readings_)); });
  OperationRunner& runner = backend_.Runner();
  connect(&runner, &OperationRunner::OperationStarted, this, [this](Operation* op) {
    Broadcast("operation", {{"operation", QString::fromLatin1(op->Name())}, {"running", true}});
  });
  connect(&runner, &OperationRunner::OperationEnded, this, [this](Operation* op) {
    Broadcast("operation", {{"operation", QString::fromLatin1(op->Name())},
                            {"running", false},
                            {"outcome", QString::fromLatin1(OutcomeName(op->Result()))}});
  });
  keepAlive_.setInterval(kStreamKeepAliveMs);
  connect(&keepAlive_, &QTimer::timeout, this, [this] {
    for (std::size_t i = streams_.size(); i-- > 0;) Write(*streams_[i], ": keep-alive\n\n");
  });
}

void HttpApi::AddStream(std::unique_ptr<Stream> stream) {
  QTcpSocket* socket = stream->socket;
  Stream* s = stream.get();
  streams_.push_back(std::move(stream));
  // The gone client's responder goes while its socket is still there.
  connect(socket, &QTcpSocket::disconnected, this, [this, s] { DropStream(s); });
  // The first bytes end the header; the snapshot follows.
  s->responder->writeBody(EventBytes("snapshot", UnitSnapshot(backend_, readings_, codePage_)));
  if (!keepAlive_.isActive()) keepAlive_.start();
  emit StreamClientsChanged(StreamClients());
}

void HttpApi::Broadcast(const char* event, const QJsonObject& data) {
  if (streams_.empty()) return;
  const QByteArray bytes = EventBytes(event, data);
  // Backwards: a client dropped on the way goes from the list.
  for (std::size_t i = streams_.size(); i-- > 0;) Write(*streams_[i], bytes);
}

void HttpApi::Write(Stream& stream, const QByteArray& bytes) {
  if (!stream.socket || stream.socket->state() != QAbstractSocket::ConnectedState) {
    DropStream(&stream);
    return;
  }
  // A client that has stopped reading is let go rather than kept in memory without end.
  if (stream.socket->bytesToWrite() > kStreamBacklogLimit) {
    QTcpSocket* socket = stream.socket;
    DropStream(&stream);
    socket->abort();
    return;
  }
  stream.responder->writeBody(bytes);
}

void HttpApi::DropStream(const Stream* stream) {
  const auto it = std::find_if(streams_.begin(), streams_.end(), [&](const auto& s) { return s.get() == stream; });
  if (it == streams_.end()) return;
  QTcpSocket* socket = (*it)->socket;
  if (socket) disconnect(socket, nullptr, this, nullptr);
  streams_.erase(it);
  if (streams_.empty()) keepAlive_.stop();
  emit StreamClientsChanged(StreamClients());
}

}  // namespace k7310
