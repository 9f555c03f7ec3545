// A group file opened with no unit: File > Open..., Save, Save As..., Close file and Send to unit.... While a file is
// open and no unit is connected, the backend's model holds the file's group (ApplyBlock) and every panel shows and
// edits it as it would a unit's active group: the verbs answer Stored with no link and queue nothing, so no frame
// goes anywhere, and each change a verb announces is written into the document's block. The window's title and
// status line say plainly that a file shows, not a unit ("name.grp* - file, not a unit" while unsaved). A connect
// takes the panels for the unit; the document stays open beside it (for Send) and is never changed by what the unit
// sends, and it shows again after the disconnect. Closing the window or the file, opening another and connecting
// ask before unsaved changes are lost.
#pragma once

#include <QAction>
#include <QLabel>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "presets/group_document.h"

class QWidget;

namespace k7310 {

class BusyLine;
class DeviceBackend;
class Dialogs;
class PanelFrame;
struct Regions;

// Where "Send to unit" puts a file's group: 0 the active group, 1..20 that stored group.
struct SendTarget {
  int group = 0;
};

class GroupDocumentController : public QObject {
  Q_OBJECT

 public:
  struct Controls {
    QWidget* window;      // its title, and its close asks first
    QLabel* status;       // the status line's panel
    QAction* open;        // File > Open...
    QAction* save;        // File > Save
    QAction* saveAs;      // File > Save As...
    QAction* close;       // File > Close file
    QAction* send;        // File > Send to unit...
  };
  GroupDocumentController(DeviceBackend& backend, const Controls& controls, Dialogs& dialogs, PanelFrame& panels,
                          const Regions& regions, BusyLine& busy, QObject* parent = nullptr);
  ~GroupDocumentController() override;

  // The menu items' handlers.
  void OpenClick();
  bool SaveClick();
  bool SaveAsClick();
  void CloseClick();
  void SendClick();

  // Opens a file's group: a one-group file (group < 0) or group 0..19 of an all-groups file (OpenClick asks which).
  // False, with the reason shown, when it cannot.
  bool OpenFile(const QString& path, int group);

  // Who sends a block into a group of the connected unit (0: the active group, 1..20: a stored group): the presets'
  // comparison first, the upload on the user's word, the read-back after (PresetsController::SendBlockWithCompare).
  void SetSender(std::function<void(const std::string& block, int group)> send) { send_ = std::move(send); }
  // The one call point of a send: the document's block into `target` of the connected unit.
  void SendToUnit(const std::string& block, SendTarget target);

  // Before unsaved changes would be lost (a close, another file, a connect): asks Save / Discard / Cancel. True when
  // it may go on (nothing unsaved, saved, or discarded: the document is back as last saved).
  bool MayLoseChanges();

  const std::optional<GroupDocument>& Document() const { return doc_; }
  const QString& Path() const { return path_; }
  // The window shows the file (a document is open and no unit is connected).
  bool Showing() const;
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The name the title and questions use: "name.grp", or "all.grp, group 7".
  QString DisplayName() const;
  bool WriteTo(const QString& path, bool asOneGroup);
  void Show();
  void UpdateMarks();

  DeviceBackend& backend_;
  Controls c_;
  Dialogs& dialogs_;
  PanelFrame& panels_;
  const Regions& regions_;
  BusyLine& busy_;
  QString caption_;  // the window's own title
  std::optional<GroupDocument> doc_;
  QString path_;
  // The model holds the document's block: set when it is applied, cleared by a connect (from then on the model is
  // the unit's until the document is applied again after the disconnect).
  bool applied_ = false;
  std::function<void(const std::string&, int)> send_;
};

}  // namespace k7310
