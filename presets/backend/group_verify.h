// Reads back the active group (group 0) or stored groups 1..20 and compares each with what was sent, so that an
// upload is known to have taken. (Stand-in with the agreed interface until the read-back verification lands.)
#pragma once

#include <string>
#include <vector>

#include "link/device_api.h"
#include "link/operation.h"
#include "presets/block_fields.h"

namespace k7310 {

inline constexpr int kReadBackTimeoutMs = 3000;  // per read
inline constexpr int kReadBackSettleMs = 50;

class GroupReadBack : public Operation {
  Q_OBJECT

 public:
  struct Target {
    int group = 0;  // 0: the active group
    std::string sent;
  };
  explicit GroupReadBack(DeviceBackend& backend, QObject* parent = nullptr)
      : Operation(backend, "GroupReadBack", parent) {}
  VerbResult Begin(std::vector<Target> targets);
  const std::vector<Target>& Targets() const { return targets_; }
  const std::vector<std::vector<FieldDifference>>& Differences() const { return differences_; }
  bool Matches() const;
  bool OwnsLink() const override { return true; }
  Resume Afterwards() const override { return Resume::PollAndScan; }

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  void Next();

  std::vector<Target> targets_;
  std::vector<std::vector<FieldDifference>> differences_;
  std::size_t at_ = 0;
};

}  // namespace k7310
