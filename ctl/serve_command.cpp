// The command that serves a unit over the HTTP API.
#include "ctl/command_handlers.h"

#include "ctl/api_token.h"
#include "ctl/http_api.h"
#include "ctl/output.h"
#include "ctl/tool.h"
#include "ctl/unit_json.h"
#include "presets/backend/history_upload.h"

namespace k7310 {

// The HTTP API over this connection, until interrupted or the link ends. The port is taken first, so that one
// already taken fails at once, before anything is sent to the unit.
int Serve(Tool& t) {
  UnitReadings readings(t.Backend());
  const auto where = ParseListenAddress(t.Opt().listen);
  if (!where) return kExitUsage;
  // The block steps of the edit history go back into the unit as an active-group upload.
  HistoryUpload historyUpload(t.Backend());
  HttpApi api(t.Backend(), readings);
  api.SetCodePage(t.Opt().codePage);
  api.AllowHosts(t.Opt().allowHosts);
  HttpServerOptions limits;
  limits.idleMs = t.Opt().idleMs;
  api.SetServerOptions(limits);
  const bool beyond = !where->first.isLoopback();
  if (beyond) {
    const ApiToken token = LoadOrMakeToken(DefaultTokenPath());
    if (!token.error.isEmpty()) {
      t.Out().Message(QStringLiteral("cannot listen on %1: the token: %2").arg(t.Opt().listen, token.error));
      return kExitFailed;
    }
    api.SetToken(token.token);
  }
  QObject::connect(&api, &HttpApi::Log, &api, [&t](const QString& line) { t.Out().Message(line); });
  if (!api.Listen(where->first, where->second)) {
    t.Out().Message(QStringLiteral("cannot listen on %1: %2").arg(t.Opt().listen, api.ErrorText()));
    return kExitFailed;
  }
  const QString address = where->first.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(where->first.toString())
                              : where->first.toString();
  if (beyond)
    t.Out().Message(QStringLiteral(
                        "warning: the API listens beyond this machine (%1:%2): anyone who can reach it and has the token "
                        "can drive the unit. Every request needs the header \"Authorization: Bearer TOKEN\"; "
                        "k7310ctl serve --show-token prints the token (%3).")
                        .arg(address)
                        .arg(api.Port())
                        .arg(DefaultTokenPath()));
  if (const int e = t.Connect(t.Opt().id)) return e;
  t.Out().Message(QStringLiteral("serving unit %1 on http://%2:%3/api/v1/units").arg(t.Opt().id).arg(address).arg(api.Port()));
  t.WaitFor([&] { return t.LinkEndedSeen(); }, std::numeric_limits<int>::max());
  if (t.Interrupted()) return kExitDone;
  t.Out().Message(QStringLiteral("unit %1: the link ended").arg(t.Opt().id));
  return kExitNoAnswer;
}

}  // namespace k7310
