// End-to-end rig: the real window, offscreen, against k7310-sim on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controller_app.h"
#include "app/form1.h"
#include "app/form_disconnected.h"
#include "tests/e2e/scripted_dialogs.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"
#include "tests/qt_print.h"

namespace k7310::test {

// The program's windows and device side, with scripted dialogs and only the given ports in its list.
class Rig {
 public:
  explicit Rig(const QStringList& ports, bool start = true) : form(dialogs), warning(&form), app(form, warning, dialogs, {}) {
    app.backend.SetPortSource([ports] {
      QStringList existing;
      for (const QString& p : ports)
        if (QFileInfo::exists(p)) existing << p;
      existing.sort(Qt::CaseInsensitive);
      return existing;
    });
    QObject::connect(&app.backend, &DeviceBackend::StatusReceived, &form, [this] { ++polls; });
    form.show();
    if (start) app.Start();
  }
  ~Rig() {
    SearchCancel();
    dialogs.Verify();
  }
  void SearchCancel() { app.search.Button2Click(); }
  // Cancels the start-up sweep as soon as it runs (after its first probe) and waits for the window's regions.
  void SkipStartupSweep() {
    QTimer::singleShot(20, &form, [this] { SearchCancel(); });
    ASSERT_TRUE(WaitUntil([&] { return form.GroupBox1->isVisible(); }, 15000));
    // The answer to that probe may still be on the line; a user would not connect within its 30 ms.
    if (const Sim* sim = CurrentSim()) {
      ASSERT_TRUE(WaitUntil([sim] { return sim->StatusRepliesOut(); }, 15000)) << "the probe's answer never came";
    }
  }
  // Waits for n more answered status polls with no command pending or in flight: whatever the program had to send
  // has gone out and the link is back to its polling. The later event a test waits for instead of a fixed time.
  void AwaitPolls(int n = 2) {
    const int start = polls;
    const DeviceSession& s = app.backend.Session();
    ASSERT_TRUE(WaitUntil([&] { return polls >= start + n && !s.commandSlots.AnyPending() && s.CurrentSlot == 0; },
                          30000))
        << "no polls";
  }
  // The connect button rests for two seconds after a click; waits until it takes clicks again.
  void AwaitConnectButton() {
    ASSERT_TRUE(WaitUntil([&] { return form.GroupBox2->Button3->isEnabled(); }, 15000));
  }
  // No watchdog or poll timer is left running: nothing can end a link or send on its own.
  bool NoWatchdogArmed() const {
    for (TimerId id : {TimerId::chcon, TimerId::chcon112, TimerId::chcon188, TimerId::intimer, TimerId::Timer1})
      if (app.backend.Timer(id).Enabled()) return false;
    return true;
  }
  bool Connected() const { return form.GroupBox2->Button3->text() == QLatin1String("Connect"); }
  void ClickConnect() { form.GroupBox2->Button3->click(); }
  void ChooseDevice(int id) {
    form.GroupBox2->RzComboBox6->setCurrentIndex(id - 1);
    emit form.GroupBox2->RzComboBox6->activated(id - 1);
  }
  // Connects and waits for the polling state (names in, scheduler running).
  void ConnectAndPoll() {
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return app.backend.Timer(TimerId::Timer1).Enabled(); }, 15000)) << "no polling";
  }

  ScriptedDialogs dialogs;
  TForm1 form;
  TForm_Disconnected warning;
  ControllerApp app;
  int polls = 0;  // status replies the backend handled
};

}  // namespace k7310::test
