// The comparisons: diff (a group file with the unit, or two files) and put's dry run. What a file would change is
// printed by record ("High EQ band 3: 1.00 kHz -> 1.25 kHz, gain -3.0 -> -4.5 dB"), the side now first: the unit's
// group (or the first file) before the arrow, the file after it.
#include "ctl/command_handlers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <span>

#include "ctl/output.h"
#include "ctl/tool.h"
#include "backend/device_backend.h"
#include "presets/backend/compare_send.h"
#include "presets/group_compare.h"
#include "presets/group_file.h"

namespace k7310 {
namespace {

// Converts a std::string from UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// One group's comparison as JSON. Each differing field gives its record (or the field's name when
// the record is empty), the unit's or first side's value as "before" and the file's as "after". A
// "name" object is added only when the comparison carries a name before.
QJsonObject GroupJson(int group, const GroupChanges& c) {
  QJsonArray fields, lines;
  for (const FieldDifference& d : c.fields)
    fields.append(QJsonObject{{QStringLiteral("field"), Q(d.field)},
                              {QStringLiteral("record"), Q(d.record.empty() ? d.field : d.record)},
                              {QStringLiteral("before"), Q(d.held)},
                              {QStringLiteral("after"), Q(d.sent)}});
  for (const std::string& line : c.Lines()) lines.append(Q(line));
  QJsonObject o{{QStringLiteral("group"), group},
                {QStringLiteral("identical"), c.Identical()},
                {QStringLiteral("fields"), fields},
                {QStringLiteral("lines"), lines}};
  if (c.nameBefore)
    o.insert(QStringLiteral("name"),
             QJsonObject{{QStringLiteral("before"), Q(*c.nameBefore)}, {QStringLiteral("after"), Q(*c.nameAfter)}});
  return o;
}

// Prints a comparison: every line of what differs (for 20 groups each line after its group, then the summary), or
// the JSON document. `group0` numbers a one-group comparison (0: the active group).
void Print(const Output& out, const AllGroupsChanges& c, bool allGroups, const QString& before, const QString& after) {
  // With 20 groups they are numbered 1..20 and the summary line follows them; a single group is
  // numbered 0 and only its first entry is used. The top-level "identical" is true only when no
  // group differs.
  QJsonArray groups;
  QStringList lines;
  if (allGroups) {
    for (std::size_t i = 0; i < c.groups.size(); ++i) groups.append(GroupJson(static_cast<int>(i) + 1, c.groups[i]));
    for (const std::string& line : c.Lines()) lines << Q(line);
    lines << Q(c.Summary());
  } else {
    groups.append(GroupJson(0, c.groups.at(0)));
    for (const std::string& line : c.groups.at(0).Lines()) lines << Q(line);
  }
  out.Result(QJsonObject{{QStringLiteral("before"), before},
                         {QStringLiteral("after"), after},
                         {QStringLiteral("allGroups"), allGroups},
                         {QStringLiteral("identical"), c.Differing().empty()},
                         {QStringLiteral("groups"), groups}},
             lines.join(QLatin1Char('\n')));
}

// A file's blocks, of either kind: 20 for an all-groups file, one for a group file. Empty when it is neither (the
// message out).
std::vector<std::string> AnyGroupFile(const Output& out, const QString& path, bool& allGroups) {
  // A null result means the file could not be read, and the message has already been given.
  const std::optional<std::string> text = ReadGroupFileText(out, path);
  if (!text) return {};
  CheckedAllGroupsFile all = CheckAllGroupsFile(*text);
  // The file is tried as an all-groups file first. Only a clean check counts as all-groups.
  allGroups = all.result == FileCheck::Ok;
  if (allGroups) return all.blocks;
  // 20 lines with a damaged one: an all-groups file's damage is told.
  if (all.result == FileCheck::Damaged && all.damage.kind != FileDamage::Kind::LineCount)
    return CheckedBlocks(out, path, *text, true);
  return CheckedBlocks(out, path, *text, false);
}

// Reads what the unit holds where the blocks would go and compares; the flow stops before anything is sent.
int CompareWithUnit(Tool& t, CompareThenSend& flow, const std::vector<std::string>& blocks, bool allGroups) {
  // An all-groups file is compared with the 20 stored groups, and a group file with the active
  // group (slot 0). Anything other than Queued fails at once.
  const VerbResult begun = allGroups ? flow.BeginAll(blocks) : flow.BeginOne(blocks[0], 0);
  if (begun != VerbResult::Queued) {
    t.Out().Message(QStringLiteral("the comparison could not start: %1").arg(QLatin1String(VerbResultName(begun))));
    return kExitFailed;
  }
  const auto stage = [&] { return flow.CurrentStage(); };
  // Waits on the event loop, for up to 10 minutes (600000 ms), until the comparison is ready or
  // the flow has ended.
  t.WaitFor([&] { return stage() == CompareThenSend::Stage::Compared || stage() == CompareThenSend::Stage::Ended; },
            10 * 60 * 1000);
  // The differences are ready. Cancel stops the flow before its send stage, so nothing is written
  // to the unit.
  if (stage() == CompareThenSend::Stage::Compared) {
    flow.Cancel();
    return kExitDone;
  }
  // Still reading when the wait returned. Only one of the two read operations was started, so each
  // is checked and whichever is running is cancelled.
  if (stage() == CompareThenSend::Stage::Reading) {
    // Interrupted while reading: the read is stopped.
    for (Operation* op : {static_cast<Operation*>(&flow.ReadOne()), static_cast<Operation*>(&flow.ReadAll())})
      if (op->Running()) op->Cancel();
    t.Out().Message(QStringLiteral("reading the unit interrupted"));
    return kExitFailed;
  }
  // The flow ended without a comparison. TimedOut and LinkLost answer kExitNoAnswer (3); any other
  // outcome answers kExitFailed.
  const Outcome r = flow.ReadResult();
  t.Out().Message(QStringLiteral("the unit's %1 could not be read (%2)")
                      .arg(allGroups ? QStringLiteral("stored groups") : QStringLiteral("active group"),
                           QLatin1String(OutcomeName(r))));
  return r == Outcome::TimedOut || r == Outcome::LinkLost ? kExitNoAnswer : kExitFailed;
}

}  // namespace

// Answers diff(1)'s codes: 0 the same, 1 different, 2 for every failure, including the unit's. Two
// files are compared with no unit. One file is compared with unit --id, labelled e.g. "unit 3
// active group".
int Diff(Tool& t) {
  const QStringList& args = t.Opt().args;
  bool firstAll = false;
  const std::vector<std::string> first = AnyGroupFile(t.Out(), args[0], firstAll);
  if (first.empty()) return kDiffTrouble;
  if (args.size() == 2) {
    bool secondAll = false;
    const std::vector<std::string> second = AnyGroupFile(t.Out(), args[1], secondAll);
    if (second.empty()) return kDiffTrouble;
    // A group file cannot be paired with an all-groups file.
    if (firstAll != secondAll) {
      t.Out().Message(QStringLiteral("%1 holds %2, %3 holds %4: nothing to compare")
                          .arg(args[0], firstAll ? QStringLiteral("20 stored groups") : QStringLiteral("one group"),
                               args[1], secondAll ? QStringLiteral("20 stored groups") : QStringLiteral("one group")));
      return kDiffTrouble;
    }
    std::vector<GroupSide> a, b;
    // No names are given on either side, so only the group bytes are compared.
    for (const std::string& block : first) a.push_back({block, std::nullopt});
    for (const std::string& block : second) b.push_back({block, std::nullopt});
    const AllGroupsChanges c = CompareAllGroups(a, b);
    Print(t.Out(), c, firstAll, args[0], args[1]);
    return c.Differing().empty() ? kDiffSame : kDiffDifferent;
  }
  // A failed connect is trouble (2), whatever code Connect answered.
  if (t.Connect(t.Opt().id) != kExitDone) return kDiffTrouble;
  CompareThenSend flow(t.Backend());
  if (CompareWithUnit(t, flow, first, firstAll) != kExitDone) return kDiffTrouble;
  const QString unit = QStringLiteral("unit %1 %2")
                           .arg(t.Opt().id)
                           .arg(firstAll ? QStringLiteral("stored groups") : QStringLiteral("active group"));
  Print(t.Out(), flow.Changes(), firstAll, unit, args[0]);
  return flow.Changes().Differing().empty() ? kDiffSame : kDiffDifferent;
}

// Runs two flows in turn: the 20 stored groups with their names, then the active group. A failure
// of either answers CompareWithUnit's own exit code, and nothing is added to `report` or `lines`.
int RestoreDryRun(Tool& t, int id, const std::vector<std::string>& all, const std::string& active,
                  const std::vector<std::string>& names, QJsonArray& report, QStringList& lines) {
  CompareThenSend flow(t.Backend());
  if (const int e = CompareWithUnit(t, flow, all, true)) return e;
  // The stored groups with their names: the unit's as the connect read them, the backup's as it will store them.
  const GroupNames& held = t.Backend().Session().GroupName;
  // Decodes name bytes through the tool's NameText, so both sides' names are read the same way.
  const auto text = [&](const std::string& bytes) {
    return t.NameText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).toStdString();
  };
  std::vector<GroupSide> before, after;
  // Bounded by both the backup's groups and the unit's. A group past the end of `names` gets no
  // name after it.
  for (std::size_t g = 0; g < all.size() && g < flow.Held().size(); ++g) {
    const GroupNameBytes& n = held[g];
    // The unit's name is cut at its first zero byte. A name with no zero uses all its bytes.
    const auto end = std::find(n.begin(), n.end(), std::uint8_t{0});
    before.push_back({flow.Held()[g], text(std::string(n.begin(), end))});
    after.push_back({all[g], g < names.size() ? std::optional<std::string>(text(names[g])) : std::nullopt});
  }
  const AllGroupsChanges groups = CompareAllGroups(before, after);
  // A separate flow, started only after the stored groups' comparison has finished.
  CompareThenSend activeFlow(t.Backend());
  if (const int e = CompareWithUnit(t, activeFlow, {active}, false)) return e;
  const GroupChanges& activeChanges = activeFlow.Changes().groups.at(0);
  QJsonArray list;
  for (std::size_t i = 0; i < groups.groups.size(); ++i)
    list.append(GroupJson(static_cast<int>(i) + 1, groups.groups[i]));
  list.append(GroupJson(0, activeChanges));
  // Groups 1..20, then the active group as group 0. The unit counts as identical only when both
  // parts are.
  report.append(QJsonObject{{QStringLiteral("id"), id},
                            {QStringLiteral("identical"), groups.Differing().empty() && activeChanges.Identical()},
                            {QStringLiteral("groups"), list}});
  const QString unit = QStringLiteral("unit %1").arg(id);
  // Each line carries its unit, e.g. "unit 3, " followed by the record's line.
  for (const std::string& line : groups.Lines()) lines << QStringLiteral("%1, %2").arg(unit, Q(line));
  for (const std::string& line : activeChanges.Lines())
    lines << QStringLiteral("%1, active group: %2").arg(unit, Q(line));
  // One closing line per unit, e.g. "unit 3: <summary>; active group differing".
  lines << QStringLiteral("%1: %2; active group %3")
               .arg(unit, Q(groups.Summary()),
                    activeChanges.Identical() ? QStringLiteral("identical") : QStringLiteral("differing"));
  return kExitDone;
}

// Always answers kExitDone once the comparison has run, whether or not the file differs.
int PutDryRun(Tool& t, const QString& path, const std::string& block) {
  CompareThenSend flow(t.Backend());
  if (const int e = CompareWithUnit(t, flow, {block}, false)) return e;
  // In human mode, a file that would change nothing gets one sentence instead of an empty list.
  // JSON output always gets the full document.
  if (flow.Changes().Differing().empty() && t.Out().Mode() == Format::Human) {
    t.Out().Result({}, QStringLiteral("unit %1 already holds %2: put would change nothing").arg(t.Opt().id).arg(path));
    return kExitDone;
  }
  Print(t.Out(), flow.Changes(), false, QStringLiteral("unit %1 active group").arg(t.Opt().id), path);
  return kExitDone;
}

}  // namespace k7310
