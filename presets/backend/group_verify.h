// The read-back after an upload: the unit's active group (group 0) or stored groups 1..20 are read one after the
// other and each is compared with the block that was sent, field by field (presets/block_fields.h). What a unit
// holds is the only proof that an upload took: the unit acknowledges none. Where a stored group's name was sent too,
// the unit's names are read at the end and each is compared with it (the field "name").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/device_api.h"
#include "backend/operation.h"
#include "presets/block_fields.h"

namespace k7310 {

inline constexpr int kReadBackSettleMs = 50;
inline constexpr int kReadBackTimeoutMs = 3000;  // one block: about 0.35 s on the serial line

class GroupReadBack : public LinkOwningOperation {
  Q_OBJECT

 public:
  struct Target {
    Target() = default;
    Target(int g, std::string s, std::optional<std::string> n = std::nullopt)
        : group(g), sent(std::move(s)), name(std::move(n)) {}
    int group = 0;  // 0: the active group; 1..20: a stored group
    std::string sent;
    std::optional<std::string> name;  // a stored group's name as sent (8-bit text, as the store frame carries it)
  };

  explicit GroupReadBack(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "GroupReadBack", parent) {}
  // NoLink, InBroadcast (nothing answers), Refused (no target, a group out of range, a block that is no block),
  // Busy, Queued.
  VerbResult Begin(std::vector<Target> targets);
  const std::vector<Target>& Targets() const { return targets_; }
  // Per target read so far, in order: what differs (empty: the unit holds what was sent). A name that differs is
  // the field "name", with the sent and the held name's bytes.
  const std::vector<std::vector<FieldDifference>>& Differences() const { return differences_; }
  // The blocks read, in order.
  const std::vector<std::string>& Held() const { return held_; }
  // Every target was read and holds what was sent.
  bool Matches() const;

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void ReadNext();
  void Take(const std::string& block);
  void CompareNames();

  std::vector<Target> targets_;
  std::vector<std::vector<FieldDifference>> differences_;
  std::vector<std::string> held_;
  bool namesAsked_ = false;
};

}  // namespace k7310
