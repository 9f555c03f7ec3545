// The HTTP API over a headless backend connected to k7310-sim, driven by Qt's own HTTP client: the snapshot, the
// action routes and what the unit then holds, the errors, the change stream seen by a second client, a request
// while a transfer holds the link, and several clients at once beside one that never finishes its request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include "ctl/http_api.h"
#include "ctl/unit_json.h"
#include "backend/device_backend.h"
#include "link/serial_link.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/history_upload.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol/hex_text.h"
#include "tests/support/http_rig.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"
#include "tests/support/wire_frames.h"

namespace k7310::test {

namespace {

TEST(HttpApi, ListenAddresses) {
  const struct {
    const char* text;
    const char* address;  // null: refused
    quint16 port;
  } cases[] = {
      {"8080", "127.0.0.1", 8080},          {":9000", "127.0.0.1", 9000},     {"0.0.0.0", "0.0.0.0", kHttpApiDefaultPort},
      {"192.168.1.5:80", "192.168.1.5", 80}, {"[::1]:7311", "::1", 7311},      {"::", "::", kHttpApiDefaultPort},
      {"localhost:81", "127.0.0.1", 81},     {"", nullptr, 0},                 {"70000", nullptr, 0},
      {"1.2.3.4:x", nullptr, 0},             {"example.org:80", nullptr, 0},   {"1.2.3.4/p", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseListenAddress(QString::fromLatin1(c.text));
    ASSERT_EQ(parsed.has_value(), c.address != nullptr);
    if (!parsed) continue;
    EXPECT_EQ(parsed->first, QHostAddress(QString::fromLatin1(c.address)));
    EXPECT_EQ(parsed->second, c.port);
  }
}

TEST(HttpApi, SnapshotFromMemoryAndErrorsThatChangeNothing) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  Client client(rig.port);

  const Answer list = client.Call("GET", QStringLiteral("/api/v1/units"));
  EXPECT_EQ(list.status, 200);
  EXPECT_TRUE(list.contentType.startsWith("application/json")) << list.contentType.toStdString();
  const QJsonArray units = list.body["units"].toArray();
  ASSERT_EQ(units.size(), 1);
  const QJsonObject unit = units[0].toObject();
  EXPECT_EQ(unit["id"].toInt(), 1);
  EXPECT_EQ(unit["state"].toString(), "connected");
  EXPECT_EQ(unit["link"].toString(), "serial");
  EXPECT_EQ(unit["port"].toString(), rig.sim.paths[0]);
  EXPECT_TRUE(unit["busy"].isNull());
  EXPECT_EQ(unit["groups"].toArray().size(), kGroupItems);
  EXPECT_TRUE(unit["temperature"].toObject()["step"].isDouble());
  EXPECT_TRUE(unit["attenuationDb"].isDouble());
  // The values are the unit's: its active set came in at the connect.
  const ParameterModel held = rig.UnitHolds();
  const QJsonObject high = unit["outputs"].toObject()["high"].toObject();
  EXPECT_EQ(high["muted"].toBool(), held.OutOn[0] == 0);
  EXPECT_EQ(high["delaySteps"].toInt(), held.OutDelay[0]);
  EXPECT_EQ(unit["main"].toObject()["volume"].toInt(), held.MasterVolume);
  const Answer one = client.Call("GET", Unit());
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body["outputs"], unit["outputs"]);

  const ParameterModel before = rig.backend.Model();
  const struct {
    const char* method;
    QString path;
    QByteArray body;
    int status;
    QByteArray allow;
  } errors[] = {
      {"GET", QStringLiteral("/api/v1/units/2"), {}, 404, {}},
      {"POST", QStringLiteral("/api/v1/units/3/volume/up"), {}, 404, {}},
      {"GET", QStringLiteral("/"), {}, 404, {}},
      {"GET", QStringLiteral("/api/v2/units"), {}, 404, {}},
      {"GET", Unit("/outputs/high/volume"), {}, 404, {}},
      {"POST", Unit("/outputs/side/mute?toggle"), {}, 404, {}},
      {"POST", Unit("/outputs/main/mute?toggle"), {}, 404, {}},
      {"POST", Unit("/groups/9/recall"), {}, 404, {}},
      {"DELETE", Unit(), {}, 405, "GET"},
      {"POST", QStringLiteral("/api/v1/units"), {}, 405, "GET"},
      {"GET", Unit("/outputs/high/mute"), {}, 405, "POST, PUT"},
      {"GET", Unit("/volume/up"), {}, 405, "POST"},
      {"POST", Unit("/outputs/high/mute"), {}, 400, {}},
      {"POST", Unit("/outputs/high/mute?on=maybe"), {}, 400, {}},
      {"PUT", Unit("/outputs/high/gain"), "{\"db\": ", 400, {}},
      {"PUT", Unit("/outputs/high/gain"), "[-3]", 400, {}},
      {"PUT", Unit("/outputs/high/gain"), "{\"db\": \"-3\"}", 400, {}},
      {"PUT", Unit("/outputs/high/gain"), {}, 400, {}},
      {"PUT", Unit("/outputs/high/mute"), "{\"muted\": 1}", 400, {}},
      {"PUT", Unit("/volume"), "{\"level\": 3}", 400, {}},
      {"PUT", Unit("/outputs/low/delay"), QByteArray(5000, ' ') + "{\"ms\": 1}", 413, {}},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(std::string(e.method) + " " + e.path.toStdString());
    const Answer a = client.Call(e.method, e.path, e.body);
    EXPECT_EQ(a.status, e.status);
    EXPECT_FALSE(a.body["error"].toString().isEmpty());
    EXPECT_EQ(a.allow, e.allow);
  }
  // Another unit's ID names the connected one.
  EXPECT_EQ(client.Call("GET", QStringLiteral("/api/v1/units/2")).body["connectedUnit"].toInt(), 1);
  // A web page gets nothing: of another site, of another local program, or sandboxed ("null").
  for (const char* origin : {"http://example.org", "http://localhost:8123", "null"}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(client.Call("POST", Unit("/volume/up"), {}, origin).status, 403);
    EXPECT_EQ(client.Call("GET", Unit(), {}, origin).status, 403);
  }

  const ParameterModel& after = rig.backend.Model();
  EXPECT_EQ(after.OutGainIndex, before.OutGainIndex);
  EXPECT_EQ(after.OutOn, before.OutOn);
  EXPECT_EQ(after.OutDelay, before.OutDelay);
  EXPECT_EQ(after.MasterVolume, before.MasterVolume);
}

// Every action route, then the unit holds what the routes set.
TEST(HttpApi, ActionRoutesReachTheUnit) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  Client client(rig.port);
  const ParameterModel& m = rig.backend.Model();
  const struct {
    const char* method;
    const char* path;
    QByteArray body;
    std::function<bool()> holds;
  } actions[] = {
      {"PUT", "/outputs/high/gain", "{\"db\": -3.0}", [&] { return m.OutGainIndex[0] == 170; }},
      {"POST", "/outputs/high/gain/up", {}, [&] { return m.OutGainIndex[0] == 180; }},
      {"PUT", "/outputs/low/gain", "{\"db\": 4.0}", [&] { return m.OutGainIndex[2] == MaxOutGainIndex(kLow); }},
      {"PUT", "/outputs/low/polarity", "{\"inverted\": true}", [&] { return m.OutPolarity[2] == 1; }},
      {"POST", "/outputs/main/polarity?toggle", {}, [&] { return m.OutPolarity[3] == 1; }},
      {"PUT", "/outputs/mid/delay", "{\"ms\": 1.05}", [&] { return m.OutDelay[1] == 50; }},
      {"PUT", "/outputs/main/delay", "{\"steps\": 500}", [&] { return m.OutDelay[3] == kMaxDelaySteps; }},
      {"PUT", "/volume", "{\"db\": -20.0}", [&] { return m.MasterVolume == 201; }},
      {"POST", "/volume/down", {}, [&] { return m.MasterVolume == 201 - kVolumeStepPositions; }},
      {"PUT", "/outputs/high/mute", "{\"muted\": true}", [&] { return m.OutOn[0] == 0; }},
      {"POST", "/outputs/low/mute?on=1", {}, [&] { return m.OutOn[2] == 0; }},
      {"POST", "/outputs/low/mute?toggle", {}, [&] { return m.OutOn[2] == 1; }},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(std::string(a.method) + " " + a.path);
    const Answer r = client.Call(a.method, Unit(a.path), a.body);
    EXPECT_EQ(r.status, 200) << r.body["error"].toString().toStdString();
    EXPECT_EQ(r.body["result"].toString(), "queued");
    EXPECT_TRUE(a.holds());
  }
  // A value out of range is clamped as documented, and the answer says so.
  const struct {
    const char* method;
    const char* path;
    QByteArray body;
    bool clamped;
  } clamps[] = {
      {"PUT", "/outputs/low/gain", "{\"db\": 4.0}", true},     {"PUT", "/outputs/low/gain", "{\"db\": -4.0}", false},
      {"PUT", "/outputs/main/delay", "{\"steps\": 500}", true}, {"PUT", "/outputs/main/delay", "{\"ms\": 0}", false},
      {"PUT", "/volume", "{\"db\": 6}", true},                 {"PUT", "/volume", "{\"position\": 301}", false},
      {"POST", "/volume/up", {}, true},                        {"PUT", "/volume", "{\"db\": -90}", true},
      {"POST", "/outputs/mid/gain/up", {}, false},
  };
  for (const auto& c : clamps) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.toStdString());
    const Answer r = client.Call(c.method, Unit(c.path), c.body);
    EXPECT_EQ(r.status, 200);
    ASSERT_TRUE(r.body["clamped"].isBool());
    EXPECT_EQ(r.body["clamped"].toBool(), c.clamped);
  }
  // At the end of its range a step changes nothing and sends nothing, as the window's buttons: 200, "unchanged".
  ASSERT_EQ(client.Call("PUT", Unit("/volume"), "{\"position\": 301}").status, 200);
  const Answer top = client.Call("POST", Unit("/volume/up"));
  EXPECT_EQ(top.status, 200);
  EXPECT_EQ(top.body["result"].toString(), "unchanged");
  EXPECT_TRUE(top.body["clamped"].toBool());
  EXPECT_EQ(m.MasterVolume, kMaxMasterVolume);
  // The answer carries the new state.
  EXPECT_EQ(client.Call("PUT", Unit("/outputs/high/gain"), "{\"db\": -6.0}").body["value"].toObject()["gainDb"].toDouble(),
            -6.0);
  ParameterModel held;
  EXPECT_TRUE(WaitUntil(
      [&] {
        held = rig.UnitHolds();
        return held.OutGainIndex == m.OutGainIndex && held.OutOn == m.OutOn && held.OutPolarity == m.OutPolarity &&
               held.OutDelay == m.OutDelay && held.MasterVolume == m.MasterVolume;
      },
      kDeadlineMs));
}

TEST(HttpApi, AMuteMadeByOneClientIsSeenOnTheOthersStream) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  Client a(rig.port), b(rig.port);
  EventClient stream(b);
  const auto first = stream.Next(QStringLiteral("snapshot"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data["id"].toInt(), 1);
  EXPECT_FALSE(first->data["outputs"].toObject()["mid"].toObject()["muted"].toBool());
  EXPECT_TRUE(WaitUntil([&] { return rig.api.StreamClients() == 1; }, kDeadlineMs));

  const Answer muted = a.Call("POST", Unit("/outputs/mid/mute?toggle"));
  EXPECT_EQ(muted.status, 200);
  EXPECT_TRUE(muted.body["value"].toObject()["muted"].toBool());
  const auto seen = stream.Next(QStringLiteral("output"), [](const QJsonObject& d) { return d["output"] == "mid"; });
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->data["value"].toObject()["muted"].toBool());
  EXPECT_TRUE(WaitUntil([&] { return rig.UnitHolds().OutOn[1] == 0; }, kDeadlineMs));

  EXPECT_EQ(a.Call("POST", Unit("/volume/down")).status, 200);
  const auto main = stream.Next(QStringLiteral("main"));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->data["volume"].toInt(), rig.backend.Model().MasterVolume);

  // A recall: the stream follows the operation and brings the recalled set.
  const Answer recall = a.Call("POST", Unit("/groups/2/recall"));
  EXPECT_EQ(recall.status, 202);
  EXPECT_TRUE(stream.Next(QStringLiteral("operation"), [](const QJsonObject& d) { return d["running"].toBool(); }));
  const auto ended = stream.Next(QStringLiteral("operation"), [](const QJsonObject& d) { return !d["running"].toBool(); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->data["operation"].toString(), "GroupRecall");
  EXPECT_EQ(ended->data["outcome"].toString(), "done");
  bool recalled = false;
  for (const WireLine& l : rig.sim.Received()) recalled |= l.hex == ToHexText(RecallGroup(0, 2));
  EXPECT_TRUE(recalled);

  // The client goes; the API lets its stream go.
  stream.Reply()->abort();
  EXPECT_TRUE(WaitUntil([&] { return rig.api.StreamClients() == 0; }, kDeadlineMs));
}

// Undo and redo over the API: a gain change undone sends the verb's own frame for the value before, a recall undone
// puts the unit's previous group back (read back equal), the stream reports both, and a reconnect ends the history.
TEST(HttpApi, UndoAndRedoOfAServedUnit) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  HistoryUpload upload(rig.backend);
  Client client(rig.port);
  EventClient stream(client);
  ASSERT_TRUE(stream.Next(QStringLiteral("snapshot")));

  const Answer empty = client.Call("GET", Unit("/history"));
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body["undo"].toArray().isEmpty());
  EXPECT_EQ(empty.body["limit"].toInt(), kHistoryLimit);
  const Answer nothing = client.Call("POST", Unit("/undo"));
  EXPECT_EQ(nothing.status, 409);
  EXPECT_EQ(nothing.body["error"].toString(), "nothing to undo");
  EXPECT_EQ(client.Call("GET", Unit("/undo")).status, 405);

  const ParameterModel start = rig.backend.Model();
  const auto sentLast = [&](const std::string& frame) {
    return WaitUntil(
        [&] {
          const auto lines = rig.sim.Received();
          return !lines.empty() && lines.back().hex == frame;
        },
        kDeadlineMs);
  };
  ASSERT_EQ(client.Call("PUT", Unit("/outputs/high/gain"), "{\"db\": -3.0}").status, 200);
  ASSERT_TRUE(sentLast(wire::ChannelWrite(rig.backend.Model(), 0, kHigh)));
  const Answer undone = client.Call("POST", Unit("/undo"));
  EXPECT_EQ(undone.status, 200);
  EXPECT_EQ(undone.body["undone"].toString(), "High gain -3.0 dB");
  EXPECT_EQ(undone.body["history"].toObject()["redo"].toArray().size(), 1);
  // The frame of the value before, as the gain verb sends it.
  EXPECT_TRUE(sentLast(wire::ChannelWrite(start, 0, kHigh)));
  EXPECT_TRUE(WaitUntil([&] { return rig.UnitHolds().OutGainIndex == start.OutGainIndex; }, kDeadlineMs));
  const auto seen = stream.Next(QStringLiteral("history"), [](const QJsonObject& d) { return d.contains("undone"); });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->data["undone"].toString(), "High gain -3.0 dB");
  const Answer redone = client.Call("POST", Unit("/redo"));
  EXPECT_EQ(redone.status, 200);
  EXPECT_EQ(redone.body["redone"].toString(), "High gain -3.0 dB");
  EXPECT_TRUE(WaitUntil([&] { return rig.UnitHolds().OutGainIndex[kHigh] == 170; }, kDeadlineMs));

  // A recall is one step; its undo uploads the block the unit held before.
  ASSERT_TRUE(WaitUntil([&] { return !rig.backend.ChangesPending(); }, kDeadlineMs));
  const std::string before = ModelBlockText({}, rig.backend.Model());
  ASSERT_EQ(client.Call("POST", Unit("/groups/2/recall")).status, 202);
  ASSERT_TRUE(stream.Next(QStringLiteral("operation"), [](const QJsonObject& d) { return !d["running"].toBool(); }));
  EXPECT_EQ(client.Call("GET", Unit("/history")).body["undo"].toArray()[0].toString(), "Recall group 2");
  const Answer back = client.Call("POST", Unit("/undo"));
  EXPECT_EQ(back.status, 202);
  EXPECT_EQ(back.body["operation"].toString(), "ActiveGroupUpload");
  const auto put = stream.Next(QStringLiteral("history"), [](const QJsonObject& d) {
    return d["undone"].toString() == "Recall group 2";
  });
  ASSERT_TRUE(put);
  EXPECT_EQ(ModelBlockText({}, rig.UnitHolds()), before);
  EXPECT_EQ(ModelBlockText({}, rig.backend.Model()), before);

  // A reconnect ends the history; the stream says so.
  rig.backend.Disconnect();
  const auto ended = stream.Next(QStringLiteral("history"), [](const QJsonObject& d) { return d.contains("ended"); });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->data["ended"].toString(), QLatin1String(HistoryEndLine(HistoryEnd::LinkClosed)));
  EXPECT_EQ(rig.backend.Redo(), VerbResult::Refused);
}

TEST(HttpApi, ARequestWhileATransferHoldsTheLinkIsRefusedNotQueued) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  Client client(rig.port);
  EventClient stream(client);
  ASSERT_TRUE(stream.Next(QStringLiteral("snapshot")));
  AllGroupsSave save(rig.backend);
  bool finished = false;
  QObject::connect(&save, &Operation::Finished, [&] { finished = true; });
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  const auto started = stream.Next(QStringLiteral("operation"));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->data["operation"].toString(), "AllGroupsSave");

  const ParameterModel before = rig.backend.Model();
  for (const char* path : {"/outputs/high/mute?toggle", "/volume/up", "/groups/1/recall"}) {
    SCOPED_TRACE(path);
    const Answer a = client.Call("POST", Unit(path));
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(a.body["busy"].toString(), "AllGroupsSave");
  }
  EXPECT_EQ(client.Call("PUT", Unit("/outputs/high/gain"), "{\"db\": 1}").status, 409);
  // A path that names nothing is not found, busy or not.
  for (const char* path : {"/groups/x/recall", "/groups/9/recall", "/outputs/side/mute?toggle", "/volume/sideways"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(client.Call("POST", Unit(path)).status, 404);
  }
  // Reading goes on from memory.
  const Answer snapshot = client.Call("GET", Unit());
  EXPECT_EQ(snapshot.status, 200);
  EXPECT_EQ(snapshot.body["busy"].toString(), "AllGroupsSave");
  EXPECT_EQ(rig.backend.Model().OutOn, before.OutOn);
  EXPECT_EQ(rig.backend.Model().MasterVolume, before.MasterVolume);

  // Nothing was kept for later: once the transfer is over, the model is as it was, and a new request goes through.
  ASSERT_TRUE(WaitUntil([&] { return finished; }, 40000));
  EXPECT_EQ(rig.backend.Model().OutOn, before.OutOn);
  EXPECT_EQ(rig.backend.Model().MasterVolume, before.MasterVolume);
  EXPECT_EQ(client.Call("POST", Unit("/outputs/high/mute?toggle")).status, 200);
}

TEST(HttpApi, ClientsAtOnceBesideOneThatNeverFinishesItsRequest) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  // One client sends half a request and stays; another sends no HTTP at all.
  QTcpSocket stalled, garbage;
  stalled.connectToHost(QHostAddress(QHostAddress::LocalHost), rig.port);
  garbage.connectToHost(QHostAddress(QHostAddress::LocalHost), rig.port);
  ASSERT_TRUE(WaitUntil([&] {
    return stalled.state() == QAbstractSocket::ConnectedState && garbage.state() == QAbstractSocket::ConnectedState;
  }, kDeadlineMs));
  stalled.write("PUT /api/v1/units/1/volume HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"db\":");
  garbage.write(QByteArray(3000, '\x01') + "\r\n\r\n");

  Client a(rig.port), b(rig.port);
  EventClient stream(a);
  ASSERT_TRUE(stream.Next(QStringLiteral("snapshot")));
  const int volume = rig.backend.Model().MasterVolume;
  std::vector<QNetworkReply*> replies;
  for (int i = 0; i < 20; ++i) {
    replies.push_back(a.Start("GET", Unit()));
    replies.push_back(b.Start("GET", QStringLiteral("/api/v1/units")));
    if (i % 4 == 0) replies.push_back((i % 8 == 0 ? a : b).Start("POST", Unit("/volume/down")));
  }
  ASSERT_TRUE(WaitUntil([&] { return std::all_of(replies.begin(), replies.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
                        kDeadlineMs));
  for (QNetworkReply* r : replies) EXPECT_EQ(Client::Result(r).status, 200);
  EXPECT_EQ(rig.backend.Model().MasterVolume, volume - 5 * kVolumeStepPositions);
  // The stream saw each step.
  for (int step = 1; step <= 5; ++step)
    EXPECT_TRUE(stream.Next(QStringLiteral("main"), [&](const QJsonObject& d) {
      return d["volume"].toInt() == volume - step * kVolumeStepPositions;
    })) << step;
  // The half request never reached the backend.
  EXPECT_EQ(rig.backend.Model().MasterVolume, volume - 5 * kVolumeStepPositions);
  EXPECT_EQ(rig.backend.State(), ConnectionState::Connected);
}

// A stream client that sends its request and then reads nothing: once a mebibyte waits unsent for it, the API lets
// it go and closes its connection; the API goes on answering.
TEST(HttpApi, AStreamClientThatStoppedReadingIsDropped) {
  Rig rig;
  ASSERT_NE(rig.port, 0);
  QTcpSocket silent;
  silent.setReadBufferSize(1024);  // Qt takes no more than this from the kernel until the test reads
  silent.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
  bool closed = false;
  QObject::connect(&silent, &QTcpSocket::disconnected, [&] { closed = true; });
  QObject::connect(&silent, &QAbstractSocket::errorOccurred, [&] { closed = true; });
  silent.connectToHost(QHostAddress(QHostAddress::LocalHost), rig.port);
  ASSERT_TRUE(WaitUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }, kDeadlineMs));
  silent.write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(WaitUntil([&] { return rig.api.StreamClients() == 1; }, kDeadlineMs));

  // Output events (a few hundred bytes each) in batches, the event loop running between them, until the client is
  // dropped: at most a million, far beyond the limit and any socket buffers.
  int made = 0;
  while (made < 1000000 && rig.api.StreamClients() == 1) {
    for (int i = 0; i < 500; ++i) emit rig.backend.ModelChanged({ModelChange::Output, kHigh});
    made += 500;
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(rig.api.StreamClients(), 0) << made << " events made";
  // Reading again, the client finds the end of its connection behind what was sent before the drop.
  silent.setReadBufferSize(0);
  QObject::connect(&silent, &QTcpSocket::readyRead, [&] { silent.readAll(); });
  silent.readAll();
  EXPECT_TRUE(WaitUntil([&] { return closed; }, kDeadlineMs));
  Client client(rig.port);
  EXPECT_EQ(client.Call("GET", Unit()).status, 200);
}

}  // namespace
}  // namespace k7310::test
