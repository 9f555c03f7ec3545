/*
 * Connects the band table's edits, spin buttons and type combos to the backend for the selected
 * channel, and keeps the rows in step with the model. The constructor wires every row's three
 * columns through kColumns, so one set of handlers, keyed by Column and row b, serves all the
 * edits. Each handler maps b to a flat band index with FlatBand, calls the backend, then reads the
 * stored table index back from the model and writes that table value into the edit. The edit
 * therefore shows what the model kept, not what was typed. A ModelChanged connection redraws a row
 * whenever a band of the open channel changes, and the "0 dB" button starts the backend's flatten
 * action behind a progress box.
 */
#include "eq/ui/band_editor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "kit/busy_line.h"
#include "kit/number_text.h"
#include "eq/scales.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"

namespace k7310 {
namespace {

// One column of the band table: its value table, its limits and how a clamped value is written back.
struct ColumnSpec {
  // The value table this column's model index reads into; ShowValue prints table[index].
  const double* table;
  int maxIndex;
  // Range a committed value must lie in. Outside it, the edit is rewritten with lowText or
  // highText and that text is parsed again.
  double low, high;
  const char* lowText;
  const char* highText;
  // Flags handed to EditCommit::Number. Only the gain column adds kAcceptMinus.
  unsigned accepts;
  // Pointers to members of EqBandRow: row.*edit picks this column's widget in any row, so one loop
  // wires every row.
  QLineEdit* EqBandRow::*edit;
  SpinButtons* EqBandRow::*spin;
};

// Indexed by Column, so the entries must stay in the enum's order: kFreq, kQ, kGain.
const ColumnSpec kColumns[] = {
    {FreqTable.data(), static_cast<int>(kFreqCount) - 1, kFreqRangeHz.low, kFreqRangeHz.high, "19.7", "21900.0", kAcceptPoint,
     &EqBandRow::freq, &EqBandRow::freqSpin},
    {QTable.data(), static_cast<int>(kQCount) - 1, kQRange.low, kQRange.high, "0.20", "36.00", kAcceptPoint, &EqBandRow::q,
     &EqBandRow::qSpin},
    {EqGainTable.data(), static_cast<int>(kEqGainCount) - 1, kEqGainRangeDb.low, kEqGainRangeDb.high, "-24.0", "12.0",
     kAcceptPoint | kAcceptMinus, &EqBandRow::gain, &EqBandRow::gainSpin},
};

// Position the progress box is moved to when the "0 dB" action starts.
constexpr int kProgressX = 208, kProgressY = 512;

// Returns the model's table index for one column of flat band k. For gain, an EqType of 0 reads
// EqPeakGainIndex and any other type reads EqShelfGainIndex.
int ModelField(const ParameterModel& m, EqBandEditor::Column column, int k) {
  const auto i = static_cast<std::size_t>(k);
  switch (column) {
    case EqBandEditor::kFreq:
      return m.EqFreqIndex[i];
    case EqBandEditor::kQ:
      return m.EqQIndex[i];
    case EqBandEditor::kGain:
      break;
  }
  return m.EqType[i] == 0 ? m.EqPeakGainIndex[i] : m.EqShelfGainIndex[i];
}

// Backend field for each Column, in the enum's order; Step passes kFields[column] to StepEq.
constexpr EqField kFields[] = {EqField::Freq, EqField::Q, EqField::Gain};

// Formats a table value with GeneralNumberText for an edit.
QString NumberText(double v) { return QString::fromStdString(GeneralNumberText(v)); }

}  // namespace

EqBandEditor::EqBandEditor(EqBox& box, DeviceBackend& backend, EditSnapshot& snapshot, QWidget* progressBox,
                           QProgressBar* progressBar, const Regions& regions, BusyLine& busy,
                           std::function<int()> selectedChannel, QObject* parent)
    : QObject(parent),
      box_(box),
      backend_(backend),
      progressBox_(progressBox),
      progressBar_(progressBar),
      regions_(regions),
      busy_(busy),
      selectedChannel_(std::move(selectedChannel)) {
  for (int b = 0; b < kBandsPerChannel; ++b) {
    EqBandRow& row = box_.Bands[static_cast<std::size_t>(b)];
    for (const Column column : {kFreq, kQ, kGain}) {
      const ColumnSpec& desc = kColumns[column];
      QLineEdit* edit = row.*desc.edit;
      SpinButtons* spin = row.*desc.spin;
      // Clamping rewrites the edit with the limit's text, which is read again like a typed value. The edits may
      // outlive the editor (a focused edit leaves as the window closes).
      EditCommit::Number(edit, snapshot, desc.accepts, [self = QPointer(this), column, b, edit](double v) {
        if (!self) return;
        const ColumnSpec& s = kColumns[column];
        // A value above s.high makes the frequency edit read "21900.0", and the value committed is
        // that text parsed, not the typed one. value_or(v) keeps v only if the parse fails.
        if (v > s.high || v < s.low) {
          edit->setText(QString::fromLatin1(v > s.high ? s.highText : s.lowText));
          v = ParseNumberText(edit->text().toStdString()).value_or(v);
        }
        self->CommitValue(column, b, v);
      });
      // Each spin click moves the band one table index through Step.
      connect(spin->DownLeft, &QToolButton::clicked, this, [this, column, b] { SpinDown(column, b); });
      connect(spin->UpRight, &QToolButton::clicked, this, [this, column, b] { SpinUp(column, b); });
    }
    // QComboBox::activated fires only on a user's choice, so the setCurrentIndex calls in
    // FillEqPanel and below send nothing back.
    connect(row.type, &QComboBox::activated, this, [this, b](int item) { TypeChange(b, item); });
  }
  connect(box_.RzButton97, &QPushButton::clicked, this, [this] { RzButton97Click(); });
  // A band of the open channel changed, from these controls, a drag or another client: its row shows it (filling
  // sends nothing).
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this](ModelChange change) {
    if (change.kind != ModelChange::EqBand) return;
    // change.index is a flat band; the row is its remainder. With six bands a channel, index 8
    // gives row 2.
    const int b = change.index % kBandsPerChannel;
    // FlatBand(2) is 8 only while channel 1 is open. For any other channel, or none (-1), the row
    // is left alone.
    if (FlatBand(b) != change.index) return;
    const ParameterModel& m = backend_.Model();
    for (const Column column : {kFreq, kQ, kGain}) ShowValue(column, b, ModelField(m, column, change.index));
    box_.Bands[static_cast<std::size_t>(b)].type->setCurrentIndex(m.EqType[static_cast<std::size_t>(change.index)]);
  });
}

// Returns -1 when there is no selectedChannel function or it yields a channel outside
// 0..kChannelCount-1; otherwise channel * kBandsPerChannel + b.
int EqBandEditor::FlatBand(int b) const {
  const int c = selectedChannel_ ? selectedChannel_() : -1;
  if (c < 0 || c >= kChannelCount) return -1;
  return kBandsPerChannel * c + b;
}

// index must be a valid index of the column's table; it is read without a check.
void EqBandEditor::ShowValue(Column column, int b, int index) {
  const ColumnSpec& desc = kColumns[column];
  (box_.Bands[static_cast<std::size_t>(b)].*desc.edit)->setText(NumberText(desc.table[index]));
}

// Refills every row from the model. It only sets text and combo items, so no command goes out.
void EqBandEditor::FillEqPanel(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  const ParameterModel& m = backend_.Model();
  for (int b = 0; b < kBandsPerChannel; ++b) {
    const int k = kBandsPerChannel * channel + b;
    for (const Column column : {kFreq, kQ, kGain}) ShowValue(column, b, ModelField(m, column, k));
    box_.Bands[static_cast<std::size_t>(b)].type->setCurrentIndex(m.EqType[static_cast<std::size_t>(k)]);
  }
}

// Rewrites only gain and frequency, the two values a marker drag moves; the Q edit is not touched.
void EqBandEditor::ShowBandPosition(int flatBand) {
  if (flatBand < 0 || flatBand >= kBandCount) return;
  const ParameterModel& m = backend_.Model();
  const int b = flatBand % kBandsPerChannel;
  ShowValue(kGain, b, ModelField(m, kGain, flatBand));
  ShowValue(kFreq, b, ModelField(m, kFreq, flatBand));
}

// The backend's result is not checked: the edit is always rewritten from the model, so a refused
// or adjusted value shows what the model holds.
void EqBandEditor::CommitValue(Column column, int b, double v) {
  const int k = FlatBand(b);
  if (k < 0) return;
  switch (column) {
    case kFreq: backend_.SetEqFreqHz(k, v); break;
    case kQ: backend_.SetEqQValue(k, v); break;
    case kGain: backend_.SetEqGainDb(k, v); break;
  }
  ShowValue(column, b, ModelField(backend_.Model(), column, k));
}

// Unlike CommitValue, the edit is rewritten only when the backend accepts the step.
void EqBandEditor::Step(Column column, int b, int delta) {
  const int k = FlatBand(b);
  if (k < 0) return;
  if (!Accepted(backend_.StepEq(k, kFields[column], delta))) return;
  ShowValue(column, b, ModelField(backend_.Model(), column, k));
}

void EqBandEditor::SpinDown(Column column, int b) { Step(column, b, -1); }
void EqBandEditor::SpinUp(Column column, int b) { Step(column, b, +1); }

void EqBandEditor::TypeChange(int b, int item) {
  const int k = FlatBand(b);
  // On refusal or with no channel open, the gain edit is left as it was.
  if (k < 0 || !Accepted(backend_.SetEqType(k, item))) return;
  // PEQ and the shelves each keep their own gain: the edit shows the one the new type brings back.
  ShowValue(kGain, b, ModelField(backend_.Model(), kGain, k));
}

void EqBandEditor::RzButton97Click() {
  const int channel = selectedChannel_ ? selectedChannel_() : -1;
  if (channel < 0 || channel >= kChannelCount) return;
  // Refused without a link, and while a long action holds the link (until the connect's active group has arrived
  // its apply would drop the six frames and the progress would never end).
  if (!busy_.Started(backend_.FlattenEq(channel))) return;

  // Raised after being shown so it sits above its sibling widgets.
  progressBox_->move(kProgressX, kProgressY);
  progressBar_->setValue(0);
  progressBox_->show();
  progressBox_->raise();
  // Null regions are skipped.
  for (QWidget* w : {regions_.RzGroupBox8, regions_.GroupBox1, regions_.GroupBox2, regions_.GroupBox3})
    if (w) w->setEnabled(false);
  // Every row's gain edit reads "0" at once, without waiting for the model.
  for (EqBandRow& row : box_.Bands) row.gain->setText(QStringLiteral("0"));
}

}  // namespace k7310
