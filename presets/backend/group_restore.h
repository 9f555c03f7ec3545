// Restoring stored groups with their names. The upload of a stored group carries no name, and the one frame that sets
// a name, the store frame, stores the unit's ACTIVE set under the number. So each group goes into the active set
// (header, 100 ms, body), and after Timer10's 1000 ms (the pace a unit is known to take uploads at) the store frame
// with the group's number and name follows; the unit's acknowledge ends the group. At the end the active set gets
// the block asked for (a backup's active group), or, without one, the active group read from the unit at the start:
// the active set is then as it was. A restore that stops early (cancelled, a frame refused, no acknowledge) tells
// which groups it wrote: the unit is then partly restored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/device_api.h"
#include "backend/operation.h"

namespace k7310 {

inline constexpr int kStoreAckTimeoutMs = 5000;  // a store acknowledge: 12 bytes, after the unit has stored the set
inline constexpr int kRestoreSettleMs = 50;      // after the poll stops, and after each acknowledge
inline constexpr int kActiveReadTimeoutMs = 3000;

class GroupsRestore : public LinkOwningOperation {
  Q_OBJECT

 public:
  struct Group {
    int number = 0;      // 1..20
    std::string block;   // 664 hexadecimal characters with a fitting checksum
    std::string name;    // 8-bit text; stored as the store frame carries it (NameAsStored)
  };
  explicit GroupsRestore(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "GroupsRestore", parent) {}
  // NoLink, InBroadcast (nothing acknowledges), Refused (no group, a number out of range or twice, a block that is no
  // block, a name over the field's 20 bytes), Busy, Queued. `finalActive`: the block the active set holds at the end; without it, the unit's own.
  VerbResult Begin(std::vector<Group> groups, std::optional<std::string> finalActive = std::nullopt);
  // Cancel() stops after the group under way; the active set is still put back.

  // The groups written so far (block and name, acknowledged), in order.
  const std::vector<int>& Written() const { return written_; }
  // The group under way when it ended (0: none, it ended between groups or ran to its end).
  int Current() const { return current_; }
  // The active group read at the start (empty when a final block was given, or before it came).
  const std::string& OriginalActive() const { return original_; }

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void NextGroup();
  void PutBackActive();
  // Header, 100 ms, body into the active set; then `then`. A frame the link refuses finishes the operation (Failed).
  void UploadActive(const std::string& block, std::function<void()> then);

  std::vector<Group> groups_;
  std::optional<std::string> finalActive_;
  std::string original_;
  std::vector<int> written_;
  std::size_t next_ = 0;
  int current_ = 0;
  bool awaitingAck_ = false;
  bool awaitingActive_ = false;
};

}  // namespace k7310
