// The long actions of the presets, as operations on the backend's runner: recalling and storing a group in the unit,
// reading the active group or all 20 stored groups for a file, uploading a group into the active set or all 20
// stored groups, and the initial data load of broadcast mode (from one unit, or from a group). Each sends its frames
// itself, at the pace the unit needs, and owns the link meanwhile: the status poll, the slot scan and the no-answer
// watchdog rest until it ends. Each ends exactly once; the routing flag it set is cleared whatever the ending, so
// that nothing is left waiting for a reply that will not come. The window and the command-line tool start the same
// operations; the blocks they take have passed the group file checks (each Begin checks again and refuses what is
// no block text, so that nothing malformed reaches a unit).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/device_api.h"
#include "backend/operation.h"
#include "backend/window_timer.h"

namespace k7310 {

inline constexpr int kGroupItems = 8;              // the groups the window offers: "Usr0:" .. "Pre7:"
inline constexpr int kRecallSettleMs = 50;         // after the poll stops, before the recall goes out
inline constexpr int kRecallTimeoutMs = 10000;     // Timer22
inline constexpr int kStoreResumeMs = 100;         // the store gives the poll back after this
inline constexpr int kStoreReadTimeoutMs = 3000;   // the group stored over is read first (for undo), at most this long
inline constexpr int kStoreSettleMs = 50;          // after it came, before the store frame
inline constexpr int kSaveOneSettleMs = 50;        // before and after the active group query
inline constexpr int kSaveOneTimeoutMs = 10000;    // the one-group save gives up like a recall
inline constexpr int kDownloadSettleMs = 50;
inline constexpr int kDownloadStepMs = 700;        // Timer8
inline constexpr int kDownloadTimeoutMs = 16000;   // Timer9
inline constexpr int kUploadStepMs = 1000;         // Timer10
inline constexpr int kHeaderToBodyMs = 50;         // stored-group upload: header, then body
inline constexpr int kActiveHeaderToBodyMs = 100;  // active-group upload from a file: header, then body
inline constexpr int kUploadSettleMs = 8000;       // a one-group upload keeps the link this long
inline constexpr int kNamesAfterUploadMs = 1000;   // the names are asked this long after the last body
inline constexpr int kNamesWaitMs = 2500;          // and awaited this long at most (as at a connect)
inline constexpr int kSourceTimeoutMs = 1500;      // Timer332: the source unit of the initial data load
inline constexpr int kCopyStartMs = 10;            // trunon1

// A name as the store frame carries it: without blanks and control characters around it; none when it takes more
// than the field's 20 bytes (a name is never cut: a cut could fall inside a character).
std::optional<std::string> NameAsStored(const std::string& nameBytes);

// Load: the unit makes stored group `item + 1` its active set and sends it; the window shows it.
class GroupRecall : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit GroupRecall(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "GroupRecall", parent) {}
  // item 0..7: NoLink, Refused (item out of range), Busy (another action runs), Queued.
  VerbResult Begin(int item);
  int Item() const { return item_; }
  Effect UnitEffect() const override { return Effect::Recall; }
  int EffectItem() const override { return item_; }

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  int item_ = 0;
};

// Save: the unit stores its active set as group `item + 1` under the name (8-bit text; blanks and control
// characters around it are dropped). A name of more than 19 bytes is refused, never cut, unless it is the one the
// unit holds for that group, which may fill the 20 bytes of the field and goes back whole. The name list of the
// session follows at once; the unit's acknowledge may come later (StoreAcknowledged of the backend): a store that ran
// to its end leaves its flag set for it until it comes or the link ends.
class GroupStore : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit GroupStore(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "GroupStore", parent) {}
  VerbResult Begin(int item, const std::string& nameBytes);
  int Item() const { return item_; }
  // The name as sent (trimmed).
  const std::string& Name() const { return name_; }
  // The unit's acknowledge arrived while the store ran.
  bool Acknowledged() const { return acknowledged_; }
  // For the edit history (while the backend keeps stored groups): the group is read before it is stored over.
  Effect UnitEffect() const override { return Effect::Store; }
  int EffectItem() const override { return item_; }
  const std::string& StoredBlockBefore() const override { return blockBefore_; }
  const std::string& StoredNameBefore() const override { return nameBefore_; }
  const std::string& StoredName() const override { return name_; }

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void Store();

  int item_ = 0;
  std::string name_;
  bool acknowledged_ = false;
  bool reading_ = false;
  std::string blockBefore_, nameBefore_;
};

// Reads the unit's active group for a group file. Sent() comes when the query has gone (the window is free again
// then); BlockReady() brings the block before the operation ends (and before the poll runs again), so that whoever
// writes the file does so while the link is quiet. Without an answer it times out (kSaveOneTimeoutMs).
class ActiveGroupSave : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit ActiveGroupSave(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "ActiveGroupSave", parent) {}
  VerbResult Begin();
  const std::string& Block() const { return block_; }

 signals:
  void Sent();
  void BlockReady(const std::string& block);

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  std::string block_;
};

// Reads the 20 stored groups, one request every 700 ms (Timer8), for an all-groups file; gives up 16 s after the
// start (Timer9). BlocksReady() brings the 20 blocks, in the order they came, before the operation ends.
class AllGroupsSave : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit AllGroupsSave(DeviceBackend& backend, QObject* parent = nullptr);
  VerbResult Begin();
  const std::vector<std::string>& Blocks() const { return blocks_; }
  int Requested() const { return requested_; }

  WindowTimer Timer8{"Timer8", kDownloadStepMs, TimeSource()};

 signals:
  void BlocksReady(const std::vector<std::string>& blocks);

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void Step();

  std::vector<std::string> blocks_;
  int requested_ = 0;  // DownloadCount
};

// Uploads one block into the unit's active set (header, 100 ms, body), shows it, and keeps the link 8 s for the
// unit to take it. A header or body the link refuses ends it without the hold (Failed, FinishRefused): the window then
// shows nothing new.
class ActiveGroupUpload : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit ActiveGroupUpload(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "ActiveGroupUpload", parent) {}
  // The block's text (664 hexadecimal characters with a fitting checksum; its own device index, checksum and end
  // byte are not sent).
  VerbResult Begin(const std::string& block);
  Effect UnitEffect() const override { return Effect::Upload; }

 protected:
  void Run() override;

 private:
  std::string block_;
};

// Uploads 20 blocks into stored groups 1..20: Timer10 (1000 ms), header n, 50 ms, body n, Timer10 again; 1000 ms
// after the 20th body it asks the names and ends when they have come (at most kNamesWaitMs later), so that the window
// is given back with its lists filled and no poll or request cuts into the names reply.
// Every wait counts from the moment its frame went out and is never shorter than written: a timer that fires late
// lengthens its own gap only; the lateness is neither added to the next wait nor taken out of it.
// A header or body the link refuses stops the upload there (Failed, FinishRefused): StoppedAt() names the group, the
// groups before it were written, it and the ones after were not.
// BeginGroups sends only the groups it is given (the ones a comparison found different, or one group a user sends
// into a stored group), in the order of their numbers, at the same pace: Timer10, header, 50 ms, body, Timer10 for
// the next one given; the names follow the last as after all 20.
class AllGroupsUpload : public LinkOwningOperation {
  Q_OBJECT

 public:
  struct StoredBlock {
    int group = 0;      // 1..20
    std::string block;  // 664 hexadecimal characters with a fitting checksum
  };
  explicit AllGroupsUpload(DeviceBackend& backend, QObject* parent = nullptr);
  // Line k into stored group k: exactly 20 blocks.
  VerbResult Begin(const std::vector<std::string>& blocks);
  // The groups given (at least one, each number 1..20 once, in rising order): Refused otherwise.
  VerbResult BeginGroups(std::vector<StoredBlock> groups);
  // The groups sent so far (a count; all 20 after Begin's run).
  int Uploaded() const { return uploaded_; }
  const std::vector<StoredBlock>& Groups() const { return blocks_; }
  // The group whose frames the link refused (1..20), 0 when none was.
  int StoppedAt() const { return stoppedAt_; }

  WindowTimer Timer10{"Timer10", kUploadStepMs, TimeSource()};

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void Step();
  void Stop(int group);
  void End();

  std::vector<StoredBlock> blocks_;
  int uploaded_ = 0;  // UploadCount
  int stoppedAt_ = 0;
  Clock::Time stepDue_{};  // Timer10's wait is over (1000 ms after the body went)
  bool namesAsked_ = false;
};

// The initial data load of broadcast mode: one block uploaded twice into the active set of every unit, then shown.
// From one unit (BeginFromDevice: its active group is asked first, and kept when it comes), or from a group file
// (BeginFromFile). Afterwards only the slot scan runs again; its first send brings the poll back. A frame the link
// refuses ends it (Failed, FinishRefused) without a further frame and without showing the block.
class InitialDataLoad : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit InitialDataLoad(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "InitialDataLoad", parent) {}
  // id 1..255 of the source unit: Refused outside it.
  VerbResult BeginFromDevice(int sourceId);
  VerbResult BeginFromFile(const std::string& block);
  // The source unit's block has arrived (or the file's block is taken): the copy runs.
  bool Copying() const { return copying_; }
  int SourceId() const { return sourceId_; }
  Effect UnitEffect() const override { return Effect::InitialData; }
  Resume Afterwards() const override { return Result() == Outcome::Done ? Resume::ScanOnly : Resume::AsBefore; }

 signals:
  void SourceAnswered();

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void Copy(int firstWaitMs);

  std::string block_;
  int sourceId_ = 0;  // 0: from a file
  bool copying_ = false;
};

}  // namespace k7310
