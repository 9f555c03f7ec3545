/*
 * Wires the high-pass and low-pass cutoff edits, spin buttons and type combos to the backend for
 * the selected channel, and refills them when the backend reports a crossover change for that
 * channel. kFilters, indexed by Filter, binds each filter's widgets as members of EqBox and its
 * model arrays as members of ParameterModel. The constructor and Fill therefore treat both filters
 * with the same code. Each handler gets the channel from Channel(), passes the k7310::Filter that
 * Which maps to, and rewrites the cutoff edit from the model's frequency index.
 */
#include "eq/ui/crossover_editor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <array>

#include "kit/number_text.h"
#include "eq/scales.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"

namespace k7310 {
namespace {

using ChannelField = std::array<int, kChannelCount> ParameterModel::*;

// One filter's widgets, as members of EqBox, and its per-channel model arrays, as members of
// ParameterModel; each array is indexed by channel.
struct FilterSpec {
  QLineEdit* EqBox::*edit;
  SpinButtons* EqBox::*spin;
  QComboBox* EqBox::*type;
  ChannelField freqIndex;
  ChannelField filterType;
};

// Indexed by Filter, so the order must stay kHighPass, kLowPass.
const FilterSpec kFilters[] = {
    {&EqBox::RzEdit205, &EqBox::RzSpinButtons181, &EqBox::RzComboBox69, &ParameterModel::HpfFreqIndex,
     &ParameterModel::HpfType},
    {&EqBox::RzEdit206, &EqBox::RzSpinButtons182, &EqBox::RzComboBox71, &ParameterModel::LpfFreqIndex,
     &ParameterModel::LpfType},
};

// Bounds of a typed cutoff; they match the texts written on clamping below.
constexpr double kLowestFreq = 19.7, kHighestFreq = 21900.0;

// index must be a valid FreqTable index; it is read without a check.
QString FreqText(int index) {
  return QString::fromStdString(GeneralNumberText(FreqTable[static_cast<std::size_t>(index)]));
}

}  // namespace

CrossoverEditor::CrossoverEditor(EqBox& box, DeviceBackend& backend, EditSnapshot& snapshot,
                                 std::function<int()> selectedChannel, QObject* parent)
    : QObject(parent),
      box_(box),
      backend_(backend),
      selectedChannel_(std::move(selectedChannel)) {
  for (const Filter filter : {kHighPass, kLowPass}) {
    const FilterSpec& desc = kFilters[filter];
    QLineEdit* edit = box_.*desc.edit;
    // Clamping rewrites the edit with the limit's text, which is read again like a typed value. The edits may
    // outlive the editor (a focused edit leaves as the window closes).
    EditCommit::Number(edit, snapshot, kAcceptPoint, [self = QPointer(this), filter, edit](double v) {
      if (!self) return;
      // Typing 10 writes "19.7" into the edit, and 19.7 parsed from that text is committed.
      // value_or(v) keeps v only if the parse fails.
      if (v > kHighestFreq || v < kLowestFreq) {
        edit->setText(v > kHighestFreq ? QStringLiteral("21900.0") : QStringLiteral("19.7"));
        v = ParseNumberText(edit->text().toStdString()).value_or(v);
      }
      self->CommitCrossoverFreq(filter, v);
    });
    SpinButtons* spin = box_.*desc.spin;
    connect(spin->DownLeft, &QToolButton::clicked, this, [this, filter] { SpinDown(filter); });
    connect(spin->UpRight, &QToolButton::clicked, this, [this, filter] { SpinUp(filter); });
    // A pick-list: the item index is always one of the nine types.
    QComboBox* type = box_.*desc.type;
    type->setEditable(false);
    // activated fires only on a user's choice, so the setCurrentIndex calls in Fill send nothing
    // back.
    connect(type, &QComboBox::activated, this, [this, filter](int item) { TypeChange(filter, item); });
  }
  // The open channel's crossover changed, from these controls or from another client: the edits and lists show it
  // (filling sends nothing).
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this](ModelChange change) {
    // Channel() is -1 when no panel is open, so a valid change index never matches it then.
    if (change.kind == ModelChange::Crossover && change.index == Channel()) Fill(change.index);
  });
}

// Returns the selected channel if it lies in 0..kChannelCount-1, otherwise -1.
int CrossoverEditor::Channel() const {
  const int c = selectedChannel_ ? selectedChannel_() : -1;
  return c >= 0 && c < kChannelCount ? c : -1;
}

// Sets both cutoff texts and both combo items from the model; no command goes out.
void CrossoverEditor::Fill(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  const ParameterModel& m = backend_.Model();
  const auto c = static_cast<std::size_t>(channel);
  for (const FilterSpec& desc : kFilters) {
    (box_.*desc.edit)->setText(FreqText((m.*desc.freqIndex)[c]));
    (box_.*desc.type)->setCurrentIndex((m.*desc.filterType)[c]);
  }
}

// Maps this class's Filter to the backend's filter enum.
k7310::Filter CrossoverEditor::Which(Filter filter) {
  return filter == kHighPass ? k7310::Filter::HighPass : k7310::Filter::LowPass;
}

void CrossoverEditor::ShowFreq(Filter filter, int c) {
  const FilterSpec& desc = kFilters[filter];
  (box_.*desc.edit)->setText(FreqText((backend_.Model().*desc.freqIndex)[static_cast<std::size_t>(c)]));
}

// The backend's result is not checked: the edit is always rewritten from the model, so it shows
// the table value the model holds.
void CrossoverEditor::CommitCrossoverFreq(Filter filter, double v) {
  const int c = Channel();
  if (c < 0) return;
  backend_.SetCrossoverFreqHz(c, Which(filter), v);
  ShowFreq(filter, c);
}

// The edit is rewritten only when the backend accepts the step; the same holds for SpinUp.
void CrossoverEditor::SpinDown(Filter filter) {
  const int c = Channel();
  if (c < 0) return;
  if (Accepted(backend_.StepCrossoverFreq(c, Which(filter), -1))) ShowFreq(filter, c);
}

void CrossoverEditor::SpinUp(Filter filter) {
  const int c = Channel();
  if (c < 0) return;
  if (Accepted(backend_.StepCrossoverFreq(c, Which(filter), +1))) ShowFreq(filter, c);
}

// The combo is not rewritten here. If the backend reports the change, the ModelChanged connection
// refills both filters.
void CrossoverEditor::TypeChange(Filter filter, int item) {
  const int c = Channel();
  if (c < 0) return;
  backend_.SetCrossoverType(c, Which(filter), item);
}

}  // namespace k7310
