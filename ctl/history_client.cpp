// undo, redo and history: a one-shot process has no history of its own, so these ask a running `k7310ctl serve`
// (its HTTP API) to undo or redo a step of the unit it serves, or to list its history.
#include "ctl/history_client.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include "ctl/api_token.h"
#include "ctl/output.h"

namespace k7310 {

// The API's answers are a few kilobytes: a larger one is from something else at that address.
constexpr qint64 kAnswerLimit = 1 << 20;

namespace {

// Writes one line to stdout in the local 8-bit encoding and adds the newline itself.
void Print(const QString& line) {
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

// The names are exact and case-sensitive, and the same word becomes the last path segment of the
// request in RunHistoryCommand.
bool IsHistoryCommand(const QString& name) {
  return name == QLatin1String("undo") || name == QLatin1String("redo") || name == QLatin1String("history");
}

// Parses the options and builds /api/v1/units/ID/COMMAND. It sends the request and waits in a
// local event loop until the reply finishes, the deadline aborts it or its size passes
// kAnswerLimit, then prints the answer as raw JSON or as lines. A usage error gives kExitUsage and
// no HTTP answer gives kExitNoAnswer. An oversized or non-JSON answer, or a status of 400 and up,
// gives kExitFailed; anything else gives kExitDone.
int RunHistoryCommand(const QStringList& args) {
  const Output plain;
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Undo or redo a step of the unit a running 'k7310ctl serve' serves, or "
                                             "list its history (a one-shot process has none of its own)."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text."));
  const QCommandLineOption api(QStringLiteral("api"),
                               QStringLiteral("The served API (default http://127.0.0.1:7310)."),
                               QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:7310"));
  const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("The served unit's device ID, 1..255."),
                              QStringLiteral("N"));
  const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("human (default) or json."), QStringLiteral("FORMAT"),
                                  QStringLiteral("human"));
  const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("How long to wait (default 10000)."),
                                   QStringLiteral("MS"), QStringLiteral("10000"));
  p.addOptions({help, api, id, output, timeout});
  // This is registered so the help text names the command; the parser still counts it as a
  // positional argument.
  p.addPositionalArgument(args[0], QStringLiteral("The command."));
  // QCommandLineParser takes the first element as the program name, so one is put in front;
  // args[0] then appears among the positional arguments, which is why exactly one is expected
  // below.
  if (!p.parse(QStringList{QStringLiteral("k7310ctl")} + args)) {
    plain.Message(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(help)) {
    std::fputs(p.helpText().toLocal8Bit().constData(), stdout);
    return kExitDone;
  }
  const auto usage = [&](const QString& why) {
    plain.Message(QStringLiteral("%1 (k7310ctl %2 --help)").arg(why, args[0]));
    return kExitUsage;
  };
  if (p.positionalArguments().size() != 1) return usage(QStringLiteral("%1 takes no arguments").arg(args[0]));
  bool ok = false;
  const int unit = p.value(id).toInt(&ok);
  // toInt fails on an empty or non-numeric value, so --id x, --id 0 and --id 256 all end here, and
  // isSet catches the option left out.
  if (!p.isSet(id) || !ok || unit < 1 || unit > 255) return usage(QStringLiteral("--id takes a device ID 1..255"));
  const QString format = p.value(output);
  if (format != QLatin1String("human") && format != QLatin1String("json"))
    return usage(QStringLiteral("-o takes human or json"));
  // ok is reused from the --id parse and set again by this toInt.
  const int ms = p.value(timeout).toInt(&ok);
  if (!ok || ms < 100) return usage(QStringLiteral("--timeout takes milliseconds, at least 100"));
  // Only plain http with a host is taken, since the request is sent to this URL as given.
  QUrl url(p.value(api));
  if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
    return usage(QStringLiteral("--api takes http://HOST[:PORT]"));
  url.setPath(QStringLiteral("/api/v1/units/%1/%2").arg(unit).arg(args[0]));

  QNetworkAccessManager net;
  QNetworkRequest request(url);
  // This is sent on every request here: the server refuses a change that has neither the token nor
  // Content-Type application/json, so undo and redo get through on the loopback without a token.
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // The token, where the served API is off the loopback (a missing token file is not made here).
  if (QFile::exists(DefaultTokenPath()))
    if (const ApiToken token = LoadOrMakeToken(DefaultTokenPath()); token.error.isEmpty())
      request.setRawHeader("Authorization", "Bearer " + token.token);
  // history is the server's GET route, while undo and redo are POST routes; "{}" is just a JSON
  // object to match the content type.
  QNetworkReply* reply = args[0] == QLatin1String("history") ? net.get(request) : net.post(request, QByteArray("{}"));
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  // Aborting makes the reply emit finished, so the connection below also ends the wait when the
  // deadline passes.
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { reply->abort(); });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bool tooBig = false;
  // received is the running total, so the reply is cut as soon as more than kAnswerLimit (1 MiB)
  // has come in. tooBig keeps abort from being called twice and tells the code after the loop to
  // drop the body.
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
    if (received > kAnswerLimit && !tooBig) {
      tooBig = true;
      reply->abort();
    }
  });
  deadline.start(ms);
  loop.exec();
  // When no HTTP status arrived (a refused connection, an unresolved host, an abort before the
  // headers), the attribute is an invalid variant, which toInt makes 0.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // At most kAnswerLimit bytes are read. deleteLater deletes the reply only once control returns
  // to an event loop, so errorString below is still usable.
  const QByteArray body = tooBig ? QByteArray() : reply->read(kAnswerLimit);
  reply->deleteLater();
  if (tooBig) {
    plain.Message(QStringLiteral("%1: the answer is larger than the API's answers; not read").arg(url.toString()));
    return kExitFailed;
  }
  if (status == 0) {
    plain.Message(QStringLiteral("%1: %2 (is 'k7310ctl serve' running?)").arg(url.toString(), reply->errorString()));
    return kExitNoAnswer;
  }
  QJsonParseError parsed{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
  // An empty body, as after an abort, also fails the parse; an error from the API itself is still
  // a JSON object and goes on to be printed.
  if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
    plain.Message(QStringLiteral("%1: HTTP %2 with an answer that is not the API's JSON").arg(url.toString()).arg(status));
    return kExitFailed;
  }
  const QJsonObject answer = document.object();
  // With -o json the body is printed as it came, whatever the status; the exit code below still
  // follows the status.
  if (format == QLatin1String("json")) {
    std::fputs(body.constData(), stdout);
    std::fputc('\n', stdout);
  } else if (status >= 400) {
    // The server's errors put their text under "error" (for example "nothing to undo" with 409);
    // without it the line is "HTTP 409" and the like.
    plain.Message(answer.value(QLatin1String("error")).toString(QStringLiteral("HTTP %1").arg(status)));
  } else if (args[0] == QLatin1String("history")) {
    // The server sends ended as null until the history has ended, then as a line. redo and undo
    // come next-first, so the first undo line is what undo would take back next.
    const QJsonValue ended = answer.value(QLatin1String("ended"));
    if (ended.isString()) Print(ended.toString());
    for (const QJsonValue& v : answer.value(QLatin1String("redo")).toArray())
      Print(QStringLiteral("  redo: ") + v.toString());
    for (const QJsonValue& v : answer.value(QLatin1String("undo")).toArray())
      Print(QStringLiteral("  undo: ") + v.toString());
  } else {
    // A step applied directly is answered 200 with its label under "undone" or "redone". A group
    // step is answered 202 with the label under "step" while its upload runs, and the fallback and
    // the " (uploading)" note cover that case.
    const QString step = answer.value(QLatin1String(args[0] == QLatin1String("undo") ? "undone" : "redone"))
                             .toString(answer.value(QLatin1String("step")).toString());
    Print(QStringLiteral("%1: %2%3").arg(args[0] == QLatin1String("undo") ? QStringLiteral("undone")
                                                                            : QStringLiteral("redone"),
                                         step, status == 202 ? QStringLiteral(" (uploading)") : QString()));
  }
  // A 409 such as nothing to undo counts as a failure even though a line was printed.
  return status >= 400 ? kExitFailed : kExitDone;
}

}  // namespace k7310
