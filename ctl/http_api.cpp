/*
 * Serves a JSON HTTP API and a server-sent-events change stream for the one unit a DeviceBackend
 * talks to. Listen starts HttpConnections with Handle as its callback and fixes the accepted Host
 * names and whether a token is needed. Handle checks Host, Origin, token and Content-Type; a
 * short-lived Routes then picks the unit and a kRoutes row and calls a backend verb, answering
 * with the state read after it. WatchBackend turns backend, readings and runner signals into
 * events that Broadcast writes to each stream. AddStream adds a stream when one opens, and
 * DropStream removes it on disconnect, a dead socket or an overlong backlog.
 */
#include "ctl/http_api.h"

#include <QDateTime>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkInterface>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <functional>

#include "protocol/quantities.h"
#include "protocol/value_tables.h"
#include "backend/device_backend.h"
#include "presets/backend/group_actions.h"
#include "protocol/model.h"

namespace k7310 {
namespace {

// Other takes every method besides GET, PUT and POST, HEAD included, so it matches no route and
// gets 405 wherever a resource exists.
enum class Method { Get, Put, Post, Other };
// The values are the HTTP status codes themselves; Handle casts them straight into the answer.
enum class Status {
  Ok = 200,
  Accepted = 202,
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  Conflict = 409,
  PayloadTooLarge = 413,
  InternalServerError = 500,
};

// This is what a route returns. Handle's answer lambda turns it into an HttpAnswer with a compact
// JSON body, and a non-empty allow becomes the Allow header.
struct Answer {
  Status status = Status::Ok;
  QJsonObject body;
  QByteArray allow;  // 405: the methods the resource takes
};

// Keeps the keys of more and adds the text under "error", so Error(NotFound, "x", {{"state",
// "..."}}) answers {"state": "...", "error": "x"}; an "error" key already in more is overwritten.
Answer Error(Status status, const QString& text, QJsonObject more = {}) {
  more["error"] = text;
  return {status, more, {}};
}

// A number of the path as a user writes it: decimal digits, no sign, no leading zero, at most three digits.
std::optional<int> PathNumber(const QString& text) {
  // "7" gives 7 and "255" gives 255, while "0", "07", "1000", "+7" and "" give nothing. Zero and
  // anything past 999 never parse, and callers check the upper limit they need.
  if (text.isEmpty() || text.size() > 3 || text[0] == QLatin1Char('0')) return std::nullopt;
  for (const QChar ch : text)
    if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
  return text.toInt();
}

// Out of range by more than a rounding's worth.
bool Outside(double value, double low, double high) { return value < low - 1e-6 || value > high + 1e-6; }

// A flag of the query: "?toggle", "?on=1", "?on=0" (also true/false).
std::optional<bool> QueryFlag(const QUrlQuery& query, const QString& key) {
  // An absent key gives nothing, and so does a value outside the six words (case ignored), such as
  // "?on=yes" or a bare "?on", which PostFlag turns into a 400.
  if (!query.hasQueryItem(key)) return std::nullopt;
  const QString v = query.queryItemValue(key).toLower();
  if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on")) return true;
  if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off")) return false;
  return std::nullopt;
}

// The answer to a verb, with the state after it.
Answer FromVerb(VerbResult result, QJsonObject state) {
  // Every answer carries the verb's result name beside the state, the errors too, whose text Error
  // adds under "error".
  state["result"] = QString::fromLatin1(VerbResultName(result));
  switch (result) {
    case VerbResult::Queued:
    case VerbResult::Stored:
    case VerbResult::InBroadcast:
    // Results the backend queued, stored or will apply later all answer 200; whether the value has
    // reached the unit is left to the result name.
    case VerbResult::NotReady: return {Status::Ok, state, {}};
    case VerbResult::Refused: return Error(Status::BadRequest, QStringLiteral("the unit cannot take this value"), state);
    case VerbResult::Busy: return Error(Status::Conflict, QStringLiteral("a long action holds the link"), state);
    case VerbResult::NoLink:
    case VerbResult::LinkUp:
    case VerbResult::UsbLink: return Error(Status::Conflict, QStringLiteral("not possible on this link now"), state);
  }
  // This is reached only with a result none of the cases name, answered 500 with the state.
  return {Status::InternalServerError, state, {}};
}

// A verb, then the answer with the state it left (read after the verb has run).
template <typename State>
Answer Then(VerbResult result, State state) {
  // state is a callable invoked here, after the caller has evaluated the verb as the first
  // argument, so the answer shows the model as the verb left it.
  return FromVerb(result, state());
}

// A value route's state with whether the value asked for was brought into range.
QJsonObject Clamped(QJsonObject state, bool clamped) {
  // The flag is the caller's own finding (from a scale conversion or Outside); the state is
  // whatever ChannelState read.
  state["clamped"] = clamped;
  return state;
}

// The edit history: the steps to undo (the next first), to redo (the next first), the limit, and why it last ended.
QJsonObject HistoryJson(const DeviceBackend& backend) {
  // Both lists are walked from their back, so the back element of Done and of UndoneSteps lands at
  // index 0. ended is JSON null while EndReason is None and its line otherwise; history_client
  // prints this shape as ended, redo, then undo.
  const History& h = backend.EditHistory();
  QJsonArray undo, redo;
  for (auto it = h.Done().rbegin(); it != h.Done().rend(); ++it) undo.append(QString::fromStdString(StepLabel(*it)));
  for (auto it = h.UndoneSteps().rbegin(); it != h.UndoneSteps().rend(); ++it)
    redo.append(QString::fromStdString(StepLabel(*it)));
  const QJsonValue ended = h.EndReason() == HistoryEnd::None ? QJsonValue(QJsonValue::Null)
                                                             : QJsonValue(QLatin1String(HistoryEndLine(h.EndReason())));
  return {{"undo", undo}, {"redo", redo}, {"limit", h.Limit()}, {"ended", ended}};
}

QByteArray EventBytes(const char* event, const QJsonObject& data) {
  // One server-sent event, "event: history\ndata: {...}\n\n". Compact JSON keeps the data on one
  // line, since a newline would start a new field, and the blank line ends the event.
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

// A client of the change stream: its socket (the connections own it).
struct HttpApi::Stream {
  // The QPointer turns null when the connections delete the socket, and Write checks for that
  // before touching it.
  QPointer<QTcpSocket> socket;
};

// The routes of one request: what it asks, in the order 404, 405, 409, 400.
class HttpApi::Routes {
 public:
  // A Routes lives for one Handle call and keeps references to the API and the request; the method
  // string is mapped once here, any unknown one to Other.
  Routes(HttpApi& api, const HttpRequest& request, QString path, QUrlQuery query)
      : api_(api), request_(request), path_(std::move(path)), query_(std::move(query)) {
    const QString m = QString::fromStdString(request.method);
    method_ = m == QLatin1String("GET")    ? Method::Get
              : m == QLatin1String("PUT")  ? Method::Put
              : m == QLatin1String("POST") ? Method::Post
                                           : Method::Other;
  }
  Answer Route(bool& stream);

 private:
  // The parameters of a unit's route's path.
  struct Params {
    // 0 and -1 mean the route's path has no such parameter; Match sets them only for {group} and
    // for {output} or {channel}.
    int group = 0;    // 1..8
    int channel = -1;  // an output, or Main
  };
  struct RouteRow;
  // Action scans this whole and in order, so rows with the same path but different methods
  // together make the Allow header.
  static const RouteRow kRoutes[];
  static const char* MethodName(Method m);
  static std::optional<Params> Match(const char* path, const QStringList& rest, QString& why);

  Answer Unit(const QStringList& path);
  Answer Action(const QStringList& rest);
  QByteArray Body() const { return QByteArray::fromStdString(request_.body); }
  std::optional<QJsonObject> BodyObject(QString& error) const;
  static Answer BadBody(const QString& error, const char* expected);
  static std::optional<double> Number(const QJsonObject& body, const char* key);
  QJsonObject ChannelState(int c) const;

  Answer Recall(const Params& p);
  Answer VolumeUp(const Params& p);
  Answer VolumeDown(const Params& p);
  Answer PutVolume(const Params& p);
  Answer PostMute(const Params& p);
  Answer PutMute(const Params& p);
  Answer PostPolarity(const Params& p);
  Answer PutPolarity(const Params& p);
  Answer PutGain(const Params& p);
  Answer GainUp(const Params& p);
  Answer GainDown(const Params& p);
  Answer PutDelay(const Params& p);
  Answer Undo(const Params& p);
  Answer Redo(const Params& p);
  Answer GetHistory(const Params& p);
  Answer Replay(bool undo);
  Answer StepVolume(int step);
  Answer Stepped(VerbResult result, int before, int after, int delta, int channel);
  Answer StepGain(int c, int delta);
  Answer SetFlag(int c, bool mute, bool on);
  Answer PostFlag(int c, bool mute);
  Answer PutFlag(int c, bool mute);

  HttpApi& api_;
  const HttpRequest& request_;
  QString path_;
  QUrlQuery query_;
  Method method_ = Method::Other;
};

// Empty segments are skipped, so "/api//v1/units/" and "/api/v1/units" are the same request. The
// events stream and the unit list are answered here, and anything under /api/v1/units/ID goes on
// to Unit.
Answer HttpApi::Routes::Route(bool& stream) {
  const QStringList path = path_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const auto notFound = [&] { return Error(Status::NotFound, QStringLiteral("no such resource: %1").arg(path_)); };
  if (path.size() < 3 || path[0] != QLatin1String("api") || path[1] != QLatin1String("v1")) return notFound();
  // For GET /api/v1/events no body is built: stream tells Handle to answer with a stream instead.
  if (path.size() == 3 && path[2] == QLatin1String("events")) {
    if (method_ != Method::Get) return {Status::MethodNotAllowed, {{"error", "the stream takes GET"}}, "GET"};
    stream = true;
    return {};
  }
  if (path[2] != QLatin1String("units")) return notFound();
  if (path.size() == 3) {
    if (method_ != Method::Get) return {Status::MethodNotAllowed, {{"error", "the list takes GET"}}, "GET"};
    QJsonArray units;
    const ConnectionState state = api_.backend_.State();
    // The list holds at most one unit, and none while disconnected, since the backend talks to a
    // single unit.
    if (state != ConnectionState::Disconnected) units.append(UnitSnapshot(api_.backend_, api_.readings_, api_.codePage_));
    return {Status::Ok, {{"units", units}}, {}};
  }
  return Unit(path.mid(3));
}

Answer HttpApi::Routes::Unit(const QStringList& path) {
  DeviceBackend& backend = api_.backend_;
  // PathNumber rejects "0", "07" and more than three digits, and the 255 check then leaves IDs
  // 1..255.
  const std::optional<int> parsed = PathNumber(path[0]);
  const bool number = parsed && *parsed <= 255;  // unit IDs 1..255
  const int id = parsed.value_or(0);
  // The backend talks to one unit: the one it is connected to (or connecting to). Any other ID is not found.
  const ConnectionState state = backend.State();
  const bool one = state == ConnectionState::Connected || state == ConnectionState::Connecting;
  // DeviceIndex is zero-based while path IDs start at 1, so DeviceIndex 2 is unit 3.
  const int connected = backend.Session().DeviceIndex + 1;
  // Every mismatch is 404, a malformed ID and no unit at all included. The body gives the
  // connected unit (null when none) and the state name so a client can find the right ID, and a
  // unit still connecting is already addressable.
  if (!number || !one || id != connected) {
    const QJsonValue unit = one ? QJsonValue(connected) : QJsonValue(QJsonValue::Null);
    return Error(Status::NotFound,
                 one ? QStringLiteral("unit %1 is not connected; the connected unit is %2").arg(path[0]).arg(connected)
                     : QStringLiteral("unit %1 is not connected; no unit is").arg(path[0]),
                 {{"connectedUnit", unit}, {"state", QString::fromLatin1(StateName(state))}});
  }
  // The unit itself takes only GET; anything longer is an action under it.
  if (path.size() == 1) {
    if (method_ != Method::Get) return {Status::MethodNotAllowed, {{"error", "a unit takes GET"}}, "GET"};
    return {Status::Ok, UnitSnapshot(backend, api_.readings_, api_.codePage_), {}};
  }
  return Action(path.mid(1));
}

// One route of a unit: its method, its path after /api/v1/units/{id}/ ("{group}": a group 1..8, "{output}": high,
// mid or low, "{channel}": those or main), and what it does.
struct HttpApi::Routes::RouteRow {
  Method method;
  const char* path;
  // Action calls this through this->*run once the row's path and method both match.
  Answer (Routes::*run)(const Params&);
};

// Mute and gain take {output}, so main is refused there, while polarity and delay take {channel}
// and accept main. Rows sharing a path, such as the two mute rows, name each other's method in
// Allow.
const HttpApi::Routes::RouteRow HttpApi::Routes::kRoutes[] = {
    {Method::Post, "groups/{group}/recall", &Routes::Recall},
    {Method::Post, "volume/up", &Routes::VolumeUp},
    {Method::Post, "volume/down", &Routes::VolumeDown},
    {Method::Put, "volume", &Routes::PutVolume},
    {Method::Post, "outputs/{output}/mute", &Routes::PostMute},
    {Method::Put, "outputs/{output}/mute", &Routes::PutMute},
    {Method::Post, "outputs/{channel}/polarity", &Routes::PostPolarity},
    {Method::Put, "outputs/{channel}/polarity", &Routes::PutPolarity},
    {Method::Put, "outputs/{output}/gain", &Routes::PutGain},
    {Method::Post, "outputs/{output}/gain/up", &Routes::GainUp},
    {Method::Post, "outputs/{output}/gain/down", &Routes::GainDown},
    {Method::Put, "outputs/{channel}/delay", &Routes::PutDelay},
    {Method::Post, "undo", &Routes::Undo},
    {Method::Post, "redo", &Routes::Redo},
    {Method::Get, "history", &Routes::GetHistory},
};

// This only builds Allow from the table's rows, none of which is Other.
const char* HttpApi::Routes::MethodName(Method m) {
  switch (m) {
    case Method::Get: return "GET";
    case Method::Put: return "PUT";
    case Method::Post: return "POST";
    case Method::Other: break;
  }
  return "?";
}

// The path's parameters when `rest` has the shape of `path`; the reason it names nothing otherwise (empty: another
// shape).
std::optional<HttpApi::Routes::Params> HttpApi::Routes::Match(const char* path, const QStringList& rest, QString& why) {
  // The shape comes first: a different segment count, or a literal word that differs, returns
  // nothing with why left empty.
  const QStringList parts = QString::fromLatin1(path).split(QLatin1Char('/'));
  if (parts.size() != rest.size()) return std::nullopt;
  // The words first, so that a path of another shape is not named by a parameter's reason.
  for (qsizetype i = 0; i < parts.size(); ++i)
    if (!parts[i].startsWith(QLatin1Char('{')) && parts[i] != rest[i]) return std::nullopt;
  // Then the parameters. "groups/9/recall" against "groups/{group}/recall" matches the words, but
  // 9 is past kGroupItems, so why names the group range and nothing is returned.
  // "groups/01/recall" fails the same way, because PathNumber gives nothing and value_or makes it
  // 0.
  Params params;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part == QLatin1String("{group}")) {
      params.group = PathNumber(rest[i]).value_or(0);
      if (params.group < 1 || params.group > kGroupItems) {
        why = QStringLiteral("groups are 1..%1").arg(kGroupItems);
        return std::nullopt;
      }
    } else if (part == QLatin1String("{output}") || part == QLatin1String("{channel}")) {
      // ChannelOfKey gives a negative number for an unknown key, and {output} also refuses any
      // channel at or past kOutputCount.
      params.channel = ChannelOfKey(rest[i]);
      const bool outputs = part == QLatin1String("{output}");
      if (params.channel < 0 || (outputs && params.channel >= kOutputCount)) {
        why = outputs ? QStringLiteral("outputs here are high, mid and low")
                      : QStringLiteral("outputs are high, mid, low and main");
        return std::nullopt;
      }
    }
  }
  return params;
}

// Every row is scanned: a row of the right shape adds its method to allow in table order, and the
// one whose method equals the request's becomes found. POST outputs/high/mute finds PostMute with
// allow "POST, PUT", and GET on it gives 405 with that Allow. "outputs/main/mute" matches no row
// but leaves the outputs' reason in why, so its 404 carries that reason.
Answer HttpApi::Routes::Action(const QStringList& rest) {
  // The route first (404: a malformed path is not a route), then its method (405), then whether the link is free
  // (409), then the request (400).
  QString why;
  const RouteRow* found = nullptr;
  QByteArray allow;
  Params params;
  for (const RouteRow& route : kRoutes) {
    QString notThis;
    const auto matched = Match(route.path, rest, notThis);
    if (!matched) {
      // Only the first reason is kept, so the earliest row in the table that names one decides the
      // 404's text.
      if (why.isEmpty()) why = notThis;
      continue;
    }
    allow += QByteArray(allow.isEmpty() ? "" : ", ") + MethodName(route.method);
    if (route.method == method_) {
      found = &route;
      params = *matched;
    }
  }
  // No row has this shape, so the answer is 404, with a parameter's reason when one was found.
  if (allow.isEmpty())
    return Error(Status::NotFound, why.isEmpty() ? QStringLiteral("no such resource: %1").arg(path_) : why);
  if (!found)
    return {Status::MethodNotAllowed, {{"error", QStringLiteral("this resource takes %1").arg(QString::fromLatin1(allow))}}, allow};
  // Nothing is queued behind a long action: the caller tries again when the stream says it has ended. A read is
  // answered meanwhile.
  if (const Operation* op = api_.backend_.Runner().Current(); op && method_ != Method::Get)
    return Error(Status::Conflict, QStringLiteral("%1 holds the link; try again when it ends").arg(QLatin1String(op->Name())),
                 {{"busy", QString::fromLatin1(op->Name())}});
  // This is reached only for a known route and method, and for a change only while the runner
  // holds no operation.
  return (this->*found->run)(params);
}

// The edit history: undo and redo apply a step through the verbs (or an upload, for a group loaded); 409 when there
// is nothing to undo or redo, or when the step could not go (it stays).
Answer HttpApi::Routes::Replay(bool undo) {
  DeviceBackend& backend = api_.backend_;
  const History& h = backend.EditHistory();
  const char* done = undo ? "undone" : "redone";
  if (undo ? !h.CanUndo() : !h.CanRedo())
    return Error(Status::Conflict, undo ? QStringLiteral("nothing to undo") : QStringLiteral("nothing to redo"),
                 {{"history", HistoryJson(backend)}});
  // The step's label and kind are read before Undo or Redo runs, so the answer names the step that
  // was asked for.
  const HistoryStep& next = undo ? h.NextUndo() : h.NextRedo();
  const QString label = QString::fromStdString(StepLabel(next));
  // Any kind but Fields goes back as an operation and is answered 202 below rather than 200.
  const bool block = next.kind != HistoryStep::Kind::Fields;
  const VerbResult r = undo ? backend.Undo() : backend.Redo();
  // Accepted decides which results count; any other is answered 409 with the result name and the
  // step's label.
  if (!Accepted(r))
    return Error(Status::Conflict, QStringLiteral("%1 could not be %2 (%3); it stays")
                                       .arg(label, QLatin1String(done), QLatin1String(VerbResultName(r))),
                 {{"result", QString::fromLatin1(VerbResultName(r))}, {"step", label}});
  // A group goes back as an upload (a stored group as a restore): the stream tells when it has run.
  if (block) {
    // This names whatever operation the runner holds right after the verb, or is empty when it
    // holds none.
    const Operation* op = backend.Runner().Current();
    return {Status::Accepted,
            {{"result", "queued"}, {"step", label}, {"operation", QString::fromLatin1(op ? op->Name() : "")}},
            {}};
  }
  // This is the shape history_client reads: the result, the label under "undone" or "redone", and
  // the history as it now is.
  return {Status::Ok,
          {{"result", QString::fromLatin1(VerbResultName(r))}, {QLatin1String(done), label},
           {"history", HistoryJson(backend)}},
          {}};
}

// The route table passes Params, and these routes have no path parameters, so they ignore them.
Answer HttpApi::Routes::Undo(const Params&) { return Replay(true); }
Answer HttpApi::Routes::Redo(const Params&) { return Replay(false); }
Answer HttpApi::Routes::GetHistory(const Params&) { return {Status::Ok, HistoryJson(api_.backend_), {}}; }

// --- The routes' actions ----------------------------------------------------------------------------------------

std::optional<QJsonObject> HttpApi::Routes::BodyObject(QString& error) const {
  // An empty body, a JSON array and malformed JSON all fail here with the same message.
  QJsonParseError e{};
  const QJsonDocument doc = QJsonDocument::fromJson(Body(), &e);
  if (e.error != QJsonParseError::NoError || !doc.isObject()) {
    error = QStringLiteral("the body must be a JSON object");
    return std::nullopt;
  }
  return doc.object();
}

// With error set (the body was no object) it adds an example. With error empty (an object without
// the expected key) it asks for the example outright, as in "expected a body {"db": -3.0}".
Answer HttpApi::Routes::BadBody(const QString& error, const char* expected) {
  return Error(Status::BadRequest, error.isEmpty() ? QStringLiteral("expected a body %1").arg(QLatin1String(expected))
                                                   : error + QStringLiteral(", e.g. ") + QLatin1String(expected));
}

// The JSON number at `key`, when it is one and finite.
std::optional<double> HttpApi::Routes::Number(const QJsonObject& body, const char* key) {
  // QJsonValue holds every JSON number as a double, so integers pass too, while a numeric string
  // such as "3" does not.
  const QJsonValue v = body.value(QLatin1String(key));
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
  return v.toDouble();
}

QJsonObject HttpApi::Routes::ChannelState(int c) const {
  DeviceBackend& backend = api_.backend_;
  // Main answers as {"main": ...} and an output as {"output": KEY, "value": ...}, the same form as
  // the stream's output event.
  if (c == kMain) return {{"main", MainJson(backend)}};
  return {{"output", QLatin1String(ChannelKey(c))}, {"value", OutputJson(backend, c)}};
}

// Groups are 1-based in the path and 0-based for GroupRecall, so /groups/1/recall begins index 0.
// A queued recall runs as an operation and is answered 202 with its name; any other result goes
// through FromVerb.
Answer HttpApi::Routes::Recall(const Params& p) {
  const VerbResult r = api_.recall_->Begin(p.group - 1);
  if (r != VerbResult::Queued) return FromVerb(r, {{"group", p.group}});
  return {Status::Accepted,
          {{"result", "queued"}, {"operation", QString::fromLatin1(api_.recall_->Name())}, {"group", p.group}},
          {}};
}

// A step the verb stops at the end of the range: short of it, or refused when already there; either way the
// answer says it was clamped (200: a control surface's button at the end is not a faulty request).
Answer HttpApi::Routes::Stepped(VerbResult result, int before, int after, int delta, int channel) {
  // Refused means the value already sat at the end, so the answer is 200, clamped, with result
  // "unchanged". Otherwise clamped compares the change with the step asked for: before 95, after
  // 100 and delta 10 give a change of 5, not 10, so clamped is true, and a full step gives false.
  if (result == VerbResult::Refused) {
    QJsonObject state = Clamped(ChannelState(channel), true);
    state["result"] = QStringLiteral("unchanged");
    return {Status::Ok, state, {}};
  }
  return FromVerb(result, Clamped(ChannelState(channel), after - before != delta));
}

Answer HttpApi::Routes::StepVolume(int step) {
  DeviceBackend& backend = api_.backend_;
  // The volume is read before and after the verb so Stepped can tell a short step from a full one.
  const int before = backend.Model().MasterVolume;
  const VerbResult r = backend.StepMasterVolume(step);
  return Stepped(r, before, backend.Model().MasterVolume, step, kMain);
}

// One step is kVolumeStepPositions positions of the volume scale, up or down.
Answer HttpApi::Routes::VolumeUp(const Params&) { return StepVolume(kVolumeStepPositions); }
Answer HttpApi::Routes::VolumeDown(const Params&) { return StepVolume(-kVolumeStepPositions); }

Answer HttpApi::Routes::PutVolume(const Params&) {
  // 400 answers show this as the body to send.
  constexpr const char* kExpected = "{\"db\": -20.0} or {\"position\": 201}";
  QString error;
  const auto body = BodyObject(error);
  if (!body) return BadBody(error, kExpected);
  DeviceBackend& backend = api_.backend_;
  // position wins when both keys are given, and its clamped flag comes from the same
  // MasterVolumeOf result whose value goes to the verb.
  if (const auto p = Number(*body, "position")) {
    const OnScale position = MasterVolumeOf(*p);
    return Then(backend.SetMasterVolume(position.value), [&] { return Clamped(ChannelState(kMain), position.clamped); });
  }
  // For dB the verb gets the raw number, and MasterVolumeOfDb here supplies only the clamped flag.
  if (const auto db = Number(*body, "db")) {
    const bool clamped = MasterVolumeOfDb(*db).clamped;
    return Then(backend.SetMasterVolumeDb(*db), [&] { return Clamped(ChannelState(kMain), clamped); });
  }
  // {"db": null}: muted
  if (body->value(QLatin1String("db")).isNull() && body->contains(QLatin1String("db")))
    return Then(backend.SetMasterVolumeDb(std::nullopt), [&] { return Clamped(ChannelState(kMain), false); });
  // A missing "db", a string or any other value ends in 400 with the example.
  return BadBody({}, kExpected);
}

// Muted means the output is off, hence SetOutOn(c, !on); for polarity, on means inverted.
Answer HttpApi::Routes::SetFlag(int c, bool mute, bool on) {
  DeviceBackend& backend = api_.backend_;
  return Then(mute ? backend.SetOutOn(c, !on) : backend.SetPolarity(c, on), [&] { return ChannelState(c); });
}

Answer HttpApi::Routes::PostFlag(int c, bool mute) {
  DeviceBackend& backend = api_.backend_;
  // toggle wins over on when both are given.
  if (query_.hasQueryItem(QStringLiteral("toggle")))
    return Then(mute ? backend.ToggleOutOn(c) : backend.TogglePolarity(c), [&] { return ChannelState(c); });
  if (const auto on = QueryFlag(query_, QStringLiteral("on"))) return SetFlag(c, mute, *on);
  return Error(Status::BadRequest, QStringLiteral("expected ?toggle, ?on=1 or ?on=0"));
}

Answer HttpApi::Routes::PutFlag(int c, bool mute) {
  const char* key = mute ? "muted" : "inverted";
  // This is built as bytes and kept alive here because BadBody takes only a pointer into it:
  // {"muted": true} or {"inverted": true}.
  const QByteArray expected = QStringLiteral("{\"%1\": true}").arg(QLatin1String(key)).toLatin1();
  QString error;
  const auto body = BodyObject(error);
  if (!body) return BadBody(error, expected.constData());
  const QJsonValue v = body->value(QLatin1String(key));
  // Only a JSON boolean counts; 1 or "true" gets 400.
  if (!v.isBool()) return BadBody({}, expected.constData());
  return SetFlag(c, mute, v.toBool());
}

Answer HttpApi::Routes::PostMute(const Params& p) { return PostFlag(p.channel, true); }
Answer HttpApi::Routes::PutMute(const Params& p) { return PutFlag(p.channel, true); }
Answer HttpApi::Routes::PostPolarity(const Params& p) { return PostFlag(p.channel, false); }
Answer HttpApi::Routes::PutPolarity(const Params& p) { return PutFlag(p.channel, false); }

Answer HttpApi::Routes::PutGain(const Params& p) {
  QString error;
  const auto body = BodyObject(error);
  const auto db = body ? Number(*body, "db") : std::nullopt;
  if (!db) return BadBody(error, "{\"db\": -3.0}");
  const DbRange range = OutGainRangeDb(p.channel);
  // clamped is judged here against the channel's dB range with Outside's 1e-6 slack. With a high
  // of 0, a request of 0.0000005 is not clamped and 0.1 is; the verb still gets the raw value.
  const bool clamped = Outside(*db, range.low, range.high);
  return Then(api_.backend_.SetOutGainDb(p.channel, *db), [&] { return Clamped(ChannelState(p.channel), clamped); });
}

// One dB: ten entries of the gain table.
Answer HttpApi::Routes::StepGain(int c, int delta) {
  DeviceBackend& backend = api_.backend_;
  const auto i = static_cast<std::size_t>(c);
  // The gain table index is read before and after the verb, as StepVolume does with the volume.
  const int before = backend.Model().OutGainIndex[i];
  const VerbResult r = backend.StepOutGain(c, delta);
  return Stepped(r, before, backend.Model().OutGainIndex[i], delta, c);
}

Answer HttpApi::Routes::GainUp(const Params& p) { return StepGain(p.channel, 10); }
Answer HttpApi::Routes::GainDown(const Params& p) { return StepGain(p.channel, -10); }

Answer HttpApi::Routes::PutDelay(const Params& p) {
  constexpr const char* kExpected = "{\"ms\": 1.5} or {\"steps\": 71}";
  QString error;
  const auto body = BodyObject(error);
  if (!body) return BadBody(error, kExpected);
  DeviceBackend& backend = api_.backend_;
  // steps wins over ms when both are given. As with volume, ms goes to the verb as given and
  // DelayStepsOfMs only decides clamped.
  if (const auto s = Number(*body, "steps")) {
    const OnScale steps = DelayStepsOf(*s);
    return Then(backend.SetDelay(p.channel, steps.value), [&] { return Clamped(ChannelState(p.channel), steps.clamped); });
  }
  if (const auto ms = Number(*body, "ms")) {
    const bool clamped = DelayStepsOfMs(*ms).clamped;
    return Then(backend.SetDelayMs(p.channel, *ms), [&] { return Clamped(ChannelState(p.channel), clamped); });
  }
  return BadBody({}, kExpected);
}

// --- The API ------------------------------------------------------------------------------------------------------

HttpApi::HttpApi(DeviceBackend& backend, QObject* parent)
    : QObject(parent),
      backend_(backend),
      ownReadings_(std::make_unique<UnitReadings>(backend)),
      readings_(*ownReadings_) {
  // This constructor makes its own UnitReadings from the backend, and readings_ refers to it; the
  // other constructor takes the caller's.
  WatchBackend();
}

// Both constructors end in WatchBackend, so the signal connections exist from construction, before
// Listen.
HttpApi::HttpApi(DeviceBackend& backend, const UnitReadings& readings, QObject* parent)
    : QObject(parent), backend_(backend), readings_(readings) {
  WatchBackend();
}

HttpApi::~HttpApi() {
  // The streams' sockets belong to the connections.
  for (const auto& s : streams_)
    if (s->socket) disconnect(s->socket, nullptr, this, nullptr);
  // With the sockets disconnected first, a socket torn down with server_ below emits nothing into
  // this object. The streams go before the server that owns their sockets.
  streams_.clear();
  server_.reset();
}

// A non-loopback address, the wildcards included, needs token_ set before this call; otherwise
// Listen fails with error_ set and no server. On a failed bind the server is dropped again, so
// Connections reports 0.
bool HttpApi::Listen(const QHostAddress& address, quint16 port) {
  address_ = address;
  tokenRequired_ = !address.isLoopback();
  if (tokenRequired_ && token_.isEmpty()) {
    error_ = QStringLiteral("a token is needed to listen beyond this machine");
    return false;
  }
  server_ = std::make_unique<HttpConnections>(
      [this](const HttpRequest& request, const QHostAddress& peer) { return Handle(request, peer); }, serverOptions_);
  connect(server_.get(), &HttpConnections::StreamOpened, this, &HttpApi::AddStream);
  connect(server_.get(), &HttpConnections::Refused, this, &HttpApi::LogRefusal);
  if (!server_->Listen(address, port)) {
    error_ = server_->ErrorText();
    server_.reset();
    return false;
  }
  port_ = server_->Port();
  // The names a Host header may give: the listening address, every address of the machine when it listens on all,
  // the loopback names when it listens there, and the caller's.
  hostAddresses_.clear();
  hostNames_.clear();
  const bool any = address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6) ||
                   address == QHostAddress(QHostAddress::Any);
  if (any) {
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) hostAddresses_.push_back(a);
    // A machine named studio gives "studio" and "studio.local", plus "studio.lan" when the domain
    // is lan.
    if (const QString name = QHostInfo::localHostName().toLower(); !name.isEmpty()) {
      hostNames_ << name << name + QStringLiteral(".local");
      if (const QString domain = QHostInfo::localDomainName().toLower(); !domain.isEmpty())
        hostNames_ << name + QLatin1Char('.') + domain;
    }
  } else {
    hostAddresses_.push_back(address);
  }
  if (any || address.isLoopback()) hostNames_ << QStringLiteral("localhost");
  // Extra names from allowedHosts_ are lowercased like the rest, because HostAllowed lowercases
  // the Host before comparing.
  for (const QString& name : allowedHosts_) hostNames_ << name.toLower();
  return true;
}

bool HttpApi::HostAllowed(const QString& host) const {
  if (hostNames_.contains(host.toLower())) return true;
  const QHostAddress a(host);
  if (a.isNull()) return false;
  // Any loopback address reaches a server on the loopback (127.0.0.2 as well as 127.0.0.1).
  if (a.isLoopback() && (address_.isLoopback() || hostNames_.contains(QStringLiteral("localhost")))) return true;
  return std::any_of(hostAddresses_.begin(), hostAddresses_.end(), [&](const QHostAddress& b) { return a.isEqual(b); });
}

// This is 0 before Listen succeeds or after it failed.
int HttpApi::Connections() const { return server_ ? server_->Open() : 0; }

// A status of 0 or less marks a connection the connections cut rather than a refused request. At
// most kRefusalLinesPerSecond lines go out per wall-clock second; the rest are counted, and the
// one-shot logFlush_ sums them up a second later.
void HttpApi::LogRefusal(const QHostAddress& peer, int status, const QString& what) {
  const QString line = status > 0 ? QStringLiteral("refused %1 from %2: %3").arg(status).arg(peer.toString(), what)
                                   : QStringLiteral("cut a connection from %1: %2").arg(peer.toString(), what);
  const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
  if (second != logSecond_) {
    logSecond_ = second;
    logLines_ = 0;
  }
  // If the limit were 5 and 8 refusals came in one second, 5 would be logged and the flush would
  // later report "refused 3 more requests".
  if (logLines_ >= kRefusalLinesPerSecond) {
    ++logLeftOut_;
    if (!logFlush_.isActive()) logFlush_.start(1000);
    return;
  }
  ++logLines_;
  emit Log(line);
}

// The checks run in order, each failure logged and answered at once. They are: one Host header
// naming this API, no foreign Origin, a matching token when one is given, a token when off the
// loopback, a JSON Content-Type for a change without a token, and a path without '%'. Only then is
// the path routed.
HttpAnswer HttpApi::Handle(const HttpRequest& request, const QHostAddress& peer) {
  // Every answer, errors included, is compact JSON with Cache-Control: no-store.
  const auto answer = [](const Answer& a) {
    HttpAnswer out;
    out.status = static_cast<int>(a.status);
    out.body = QJsonDocument(a.body).toJson(QJsonDocument::Compact);
    out.headers.emplace_back("Cache-Control", "no-store");
    if (!a.allow.isEmpty()) out.headers.emplace_back("Allow", a.allow);
    return out;
  };
  const QString method = QString::fromStdString(request.method);
  const QString target = QString::fromStdString(request.target);
  // The log line keeps at most 200 characters of the target, and a 401 also carries
  // WWW-Authenticate: Bearer.
  const auto refuse = [&](Status status, const QString& why) {
    LogRefusal(peer, static_cast<int>(status), QStringLiteral("%1 %2: %3").arg(method, target.left(200), why));
    HttpAnswer a = answer(Error(status, why));
    if (status == Status::Unauthorized) a.headers.emplace_back("WWW-Authenticate", "Bearer");
    return a;
  };
  // An absent header reads as an empty string.
  const auto header = [&](const char* name) {
    const auto v = request.Header(name);
    return v ? QString::fromStdString(std::string(*v)) : QString();
  };

  // The Host: one, naming this API. A name rebound to one of its addresses names none of them.
  if (request.HeaderCount("Host") != 1) return refuse(Status::BadRequest, QStringLiteral("a request needs one Host header"));
  const QUrl hostUrl(QStringLiteral("http://") + header("Host"), QUrl::StrictMode);
  if (!hostUrl.isValid() || !hostUrl.path().isEmpty() || !hostUrl.userInfo().isEmpty() || hostUrl.hasQuery() ||
      hostUrl.hasFragment() || !HostAllowed(hostUrl.host()))
    return refuse(Status::Forbidden, QStringLiteral("the API answers only requests to the addresses it listens on"));
  // A browser names the page that sends the request; the API has no pages, so any Origin but its own is a web page
  // of some other site ("null": a sandboxed or local page, or one after a redirect).
  if (request.HeaderCount("Origin") > 0 &&
      (request.HeaderCount("Origin") > 1 || header("Origin") != QStringLiteral("http://") + header("Host")))
    return refuse(Status::Forbidden, QStringLiteral("requests from web pages are refused"));
  // The token, where it is given or needed.
  bool tokenGiven = false;
  // A given Authorization header is checked even on the loopback. It must appear once and be
  // exactly "Bearer " plus a non-empty token_, or the answer is 401 rather than a fallback to no
  // token.
  if (request.HeaderCount("Authorization") > 0) {
    const QByteArray given = header("Authorization").toUtf8();
    const QByteArray expected = "Bearer " + token_;
    // The same time for every wrong token of the right length.
    bool same = !token_.isEmpty() && request.HeaderCount("Authorization") == 1 && given.size() == expected.size();
    // This ORs the bytes' XORs, which is zero only when every byte matched, and each byte is
    // visited wherever the first difference lies.
    unsigned char diff = 0;
    if (same)
      for (qsizetype i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    if (!same || diff != 0) return refuse(Status::Unauthorized, QStringLiteral("the token is not this API's"));
    tokenGiven = true;
  }
  // tokenRequired_ comes from Listen and is true for any address that is not loopback.
  if (tokenRequired_ && !tokenGiven)
    return refuse(Status::Unauthorized,
                  QStringLiteral("off the loopback every request needs the header Authorization: Bearer TOKEN "
                                 "(k7310ctl serve --show-token)"));
  // A change needs what a browser cannot send without asking the server first, which this API never grants.
  const bool reads = method == QLatin1String("GET") || method == QLatin1String("HEAD");
  // GET and HEAD pass without a content type, and so does a change with the token. Only the media
  // type before ';' counts, so "application/json; charset=utf-8" passes and "text/plain" gets 403.
  if (!reads && !tokenGiven) {
    const QString type = header("Content-Type").section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type != QLatin1String("application/json"))
      return refuse(Status::Forbidden, QStringLiteral("a request that changes something needs the header "
                                                      "Content-Type: application/json (or the API's token)"));
  }

  // The path: plain words and numbers; a percent-encoded byte names no resource.
  const qsizetype q = target.indexOf(QLatin1Char('?'));
  // The target is split at the first '?': "/api/v1/units/3/outputs/high/mute?toggle" gives that
  // path and the query "toggle".
  const QString path = q < 0 ? target : target.left(q);
  const QUrlQuery query(q < 0 ? QString() : target.mid(q + 1));
  // The path is never percent-decoded, so "/api/v1/units/%33" is 404 rather than unit 3; this 404
  // is not logged as a refusal.
  if (path.contains(QLatin1Char('%'))) return answer(Error(Status::NotFound, QStringLiteral("no such resource: %1").arg(path)));
  bool stream = false;
  Routes routes(*this, request, path, query);
  const Answer a = routes.Route(stream);
  // For the events stream the answer only sets stream; AddStream, connected in Listen to the
  // connections' StreamOpened, writes the first event.
  if (stream) {
    HttpAnswer s;
    s.stream = true;
    return s;
  }
  return answer(a);
}

int HttpApi::StreamClients() const { return static_cast<int>(streams_.size()); }

void HttpApi::WatchBackend() {
  // recall_ is made here so both constructors have it before any route can run Recall.
  recall_ = std::make_unique<GroupRecall>(backend_);
  // A full snapshot goes out whenever the connection state changes or a whole model is applied.
  const auto snapshot = [this] { Broadcast("snapshot", UnitSnapshot(backend_, readings_, codePage_)); };
  connect(&backend_, &DeviceBackend::StateChanged, this, snapshot);
  connect(&backend_, &DeviceBackend::ModelApplied, this, snapshot);
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this, snapshot](ModelChange change) {
    switch (change.kind) {
      case ModelChange::Output:
      case ModelChange::Limiter:
        // Output and limiter changes carry a channel index: an index below kOutputCount sends that
        // output's event, and kMain sends the main event.
        if (change.index >= 0 && change.index < kOutputCount)
          Broadcast("output", {{"output", QLatin1String(ChannelKey(change.index))}, {"value", OutputJson(backend_, change.index)}});
        // Polarity and delay of Main are kept with the outputs' arrays.
        if (change.index == kMain) Broadcast("main", MainJson(backend_));
        break;
      case ModelChange::Main: Broadcast("main", MainJson(backend_)); break;
      case ModelChange::Btl:
      case ModelChange::Device: Broadcast("settings", SettingsJson(backend_)); break;
      // A change of address resends the whole snapshot.
      case ModelChange::Address: snapshot(); break;
      default: break;  // the EQ and the crossovers are not in the snapshot
    }
  });
  connect(&backend_, &DeviceBackend::DeviceSettingsReceived, this, [this] {
    // The settings event adds the active group's name, taken from the groups JSON.
    QJsonObject settings = SettingsJson(backend_);
    settings["activeGroupName"] = GroupsJson(backend_, codePage_)["activeGroupName"];
    Broadcast("settings", settings);
  });
  connect(&backend_, &DeviceBackend::GroupNamesReceived, this, [this] { Broadcast("groups", GroupsJson(backend_, codePage_)); });
  connect(&readings_, &UnitReadings::Changed, this, [this] { Broadcast("status", ReadingsJson(readings_)); });
  connect(&backend_, &DeviceBackend::HistoryReplayed, this, [this](bool undo, const QString& label) {
    Broadcast("history", {{undo ? "undone" : "redone", label}, {"history", HistoryJson(backend_)}});
  });
  connect(&backend_, &DeviceBackend::HistoryReplayFailed, this,
          [this](bool undo, const QString& label, const QString& why) {
            Broadcast("history", {{undo ? "undoFailed" : "redoFailed", label}, {"error", why}});
          });
  connect(&backend_, &DeviceBackend::HistoryEnded, this, [this](HistoryEnd why) {
    Broadcast("history", {{"ended", QLatin1String(HistoryEndLine(why))}});
  });
  OperationRunner& runner = backend_.Runner();
  // Operation start and end tell a client when a 202 recall or group undo has run, and when a 409
  // for a held link is worth retrying.
  connect(&runner, &OperationRunner::OperationStarted, this, [this](Operation* op) {
    Broadcast("operation", {{"operation", QString::fromLatin1(op->Name())}, {"running", true}});
  });
  connect(&runner, &OperationRunner::OperationEnded, this, [this](Operation* op) {
    Broadcast("operation", {{"operation", QString::fromLatin1(op->Name())},
                            {"running", false},
                            {"outcome", QString::fromLatin1(OutcomeName(op->Result()))}});
  });
  // logFlush_ is one-shot, started by LogRefusal once it starts leaving lines out.
  logFlush_.setSingleShot(true);
  connect(&logFlush_, &QTimer::timeout, this, [this] {
    if (logLeftOut_ == 0) return;
    emit Log(QStringLiteral("refused %1 more requests (not shown one by one)").arg(logLeftOut_));
    logLeftOut_ = 0;
  });
  // The lines starting with ':' are SSE comments, which clients ignore.
  keepAlive_.setInterval(kStreamKeepAliveMs);
  connect(&keepAlive_, &QTimer::timeout, this, [this] {
    // The loop runs backwards because Write may drop the stream it is given.
    for (std::size_t i = streams_.size(); i-- > 0;) Write(*streams_[i], ": keep-alive\n\n");
  });
}

// streams_ owns the Stream, and the disconnected lambda holds only its raw pointer, which
// DropStream looks up; a pointer to a stream already dropped finds nothing. The first snapshot is
// written to the socket directly, not through Write, so it skips the backlog check.
void HttpApi::AddStream(QTcpSocket* socket) {
  auto stream = std::make_unique<Stream>();
  stream->socket = socket;
  Stream* s = stream.get();
  streams_.push_back(std::move(stream));
  connect(socket, &QTcpSocket::disconnected, this, [this, s] { DropStream(s); });
  // The headers have gone; the snapshot follows.
  socket->write(EventBytes("snapshot", UnitSnapshot(backend_, readings_, codePage_)));
  // The keep-alive timer runs from the first stream on, and DropStream stops it with the last.
  if (!keepAlive_.isActive()) keepAlive_.start();
  emit StreamClientsChanged(StreamClients());
}

// The event is encoded once, and the same bytes go to every stream.
void HttpApi::Broadcast(const char* event, const QJsonObject& data) {
  if (streams_.empty()) return;
  const QByteArray bytes = EventBytes(event, data);
  // Backwards: a client dropped on the way goes from the list.
  for (std::size_t i = streams_.size(); i-- > 0;) Write(*streams_[i], bytes);
}

void HttpApi::Write(Stream& stream, const QByteArray& bytes) {
  // A null QPointer means the socket is gone; a socket no longer connected is dropped as well.
  if (!stream.socket || stream.socket->state() != QAbstractSocket::ConnectedState) {
    DropStream(&stream);
    return;
  }
  // A client that has stopped reading is let go rather than kept in memory without end.
  if (stream.socket->bytesToWrite() > kStreamBacklogLimit) {
    // The pointer is saved first because DropStream erases the Stream that holds it. DropStream
    // also disconnects this object, so the abort that follows does not call back into DropStream.
    QTcpSocket* socket = stream.socket;
    DropStream(&stream);
    socket->abort();
    return;
  }
  // The write only buffers; a reader that falls behind shows up in bytesToWrite on a later Write.
  stream.socket->write(bytes);
}

void HttpApi::DropStream(const Stream* stream) {
  // Dropping a stream not in the list does nothing, so a second drop of the same pointer is
  // harmless.
  const auto it = std::find_if(streams_.begin(), streams_.end(), [&](const auto& s) { return s.get() == stream; });
  if (it == streams_.end()) return;
  QTcpSocket* socket = (*it)->socket;
  // The socket is disconnected before the erase so none of its signals reaches the API for a
  // stream that no longer exists; the socket itself stays with the connections.
  if (socket) disconnect(socket, nullptr, this, nullptr);
  streams_.erase(it);
  if (streams_.empty()) keepAlive_.stop();
  emit StreamClientsChanged(StreamClients());
}

}  // namespace k7310
