// The window's side of the presets: the group box (load a stored group, store the active set under a number and
// name), the four file buttons of the tools column, and the initial-data box of a broadcast connection. Each button
// starts one of the backend's preset operations, which this controller owns; the controller shows the progress box,
// switches the working controls off and on, opens the dialogs and reacts to each operation's end. It writes nothing
// of the session: names, blocks and files come and go through the operations.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "kit/regions.h"
#include "backend/window_timer.h"
#include "presets/backend/compare_send.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "presets/group_file.h"

namespace k7310 {

class BusyLine;
class DeviceBackend;
class Dialogs;
class GroupsBox;
class InitialDataBox;
class PanelFrame;
struct EditSnapshot;

struct PresetsControls {
  GroupsBox* RzGroupBox4;         // load and store, in the top bar
  InitialDataBox* RzGroupBox16;   // the initial-data box of a broadcast connection
  QPushButton* Button6;           // "save one group to PC"
  QPushButton* Button7;           // "load one group to DV"
  QPushButton* Button4;           // "save 8-group to PC"
  QPushButton* Button5;           // "load 8-group to DV"
  QWidget* RzGroupBox1;           // the progress box
  QProgressBar* RzProgressBar1;
  QStatusBar* StatusBar1 = nullptr;  // says why a name or a file was refused
};

class PresetsController : public QObject {
 public:
  // showWarning shows the lost-connection window; disconnect ends the connection as the connect button does.
  PresetsController(DeviceBackend& backend, const PresetsControls& controls, const Regions& regions, Dialogs& dialogs,
                    PanelFrame& panels, EditSnapshot& snapshot, BusyLine& busy, std::function<void()> showWarning,
                    std::function<void()> disconnect, QObject* parent);

  // The group box.
  void RzButton9Click();   // load the group chosen in RzComboBox10
  void RzButton10Click();  // store the active set under RzComboBox11's number and RzEdit1's name (also Enter)
  void RzComboBox11Change();
  void Timer3Timer();
  void Timer11Timer();
  // The file buttons.
  void Button6Click();  // the active group to a group file
  void Button7Click();  // a group file into the active group
  void Button4Click();  // the 20 stored groups to an all-groups file
  void Button5Click();  // an all-groups file into the 20 stored groups
  void Timer12Timer();
  // A checked block (664 hexadecimal characters with a fitting checksum) to the unit after the comparison: target 0
  // is the active group, 1..20 a stored group. The unit is read, the differences shown with Send / Cancel, and a
  // Send uploads and reads back ("verified" on the status line, differences in a message). Button7 goes this way.
  void SendBlockWithCompare(const std::string& block, int target);
  // The flow, for tests and for whoever shows its progress.
  CompareThenSend& Comparison() { return compare_; }
  // The initial-data box.
  void Button10Click();  // way 1: from the unit whose ID RzEdit3 names (also Enter in RzEdit3)
  void Button11Click();  // way 2: from a group file
  void SpeedButton3Click();
  void Timer333Timer();
  void Timer342Timer();

  WindowTimer Timer3{"Timer3", 800};      // recall progress
  WindowTimer Timer11{"Timer11", 10};     // after the store's acknowledge
  WindowTimer Timer12{"Timer12", 800};    // one-group upload progress
  WindowTimer Timer333{"Timer333", 300};  // initial data from a unit
  WindowTimer Timer342{"Timer342", 200};  // initial data from a file

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ShowNames();
  // Why text did not enter the group name, or a name cannot be stored: one line in the status bar.
  void TellName(NameRefusal why);
  // The progress box at its place over the window, at 0 %, with the working controls off.
  void ShowProgress();
  // The progress box hidden and the working controls on again.
  void EndProgress();
  // The end of an operation the link went away under: nothing is left animating or disabled.
  void LinkLostEnd();
  // Reads a file the user chose; the failure is told here (nullopt-like: false).
  bool ReadChosen(const QString& path, std::string& text);
  void WriteChosen(const QString& path, const std::vector<std::string>& blocks);
  void SaveOneGroup(const std::string& block);
  void SaveAllGroups(const std::vector<std::string>& blocks);
  void InitialDataEnded();
  // "File damaged." in its box, and on the status bar where and why.
  void ShowDamaged(const FileDamage& damage);
  // Compare before sending: the read has started (or was refused), the differences are shown, the upload has ended,
  // the flow has ended (the read-back's result told).
  void StartCompare(VerbResult begun);
  void ShowComparison();
  void CompareUploadEnded();
  void CompareEnded();
  // "verified" on the status line, or the fields that differ in a message.
  void TellReadBack(const GroupReadBack& readBack);

  DeviceBackend& backend_;
  PresetsControls c_;
  Regions regions_;
  Dialogs& dialogs_;
  PanelFrame& panels_;
  EditSnapshot& snapshot_;
  // Every button here asks it first: a click while another long action holds the link says so and does nothing.
  BusyLine& busy_;
  std::function<void()> showWarning_;
  std::function<void()> disconnect_;

  GroupRecall recall_;
  GroupStore store_;
  ActiveGroupSave saveOne_;
  AllGroupsSave saveAll_;
  InitialDataLoad initialData_;
  CompareThenSend compare_;
  bool sendAsked_ = false;  // the comparison was answered Send
  bool storeCheckDue_ = false;  // the store's read-back waits for the store to give the link back

  int recallCount_ = 0;       // Timer3's ticks
  int uploadCount_ = 0;       // Timer12's ticks
  int initialCount_ = 0;      // Timer333's or Timer342's ticks
  int sourceIndex_ = 0;       // the last source unit's device index (ID - 1)
};

// A name as the store sends it: without blanks and control characters before and after it.
QString TrimName(const QString& text);

}  // namespace k7310
