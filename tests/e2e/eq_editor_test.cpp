// The band table and the crossover controls of the real window, offscreen, with the shared edit commit. Frames
// queue without a link (the scheduler does not run here), so each case reads the slots it raised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/backend_probe.h"
#include "app/form1.h"
#include "kit/busy_line.h"
#include "kit/edit_commit.h"
#include "kit/number_text.h"
#include "eq/scales.h"
#include "eq/ui/band_editor.h"
#include "eq/ui/crossover_editor.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "tests/e2e/scripted_dialogs.h"
#include "tests/e2e/user_input.h"
#include "tests/support/test_app.h"
#include "tests/support/wire_frames.h"

namespace k7310 {
namespace {

using test::Choose;
using test::Focus;
using test::Leave;
using test::PressEnter;
using test::TypeAndEnter;
using test::TypeOver;

using test::App;

// The gain index in effect for a band: the peak gain for PEQ, the shelf gain for LS and HS.
int& GainInEffect(ParameterModel& m, int k) {
  // Type 0 (PEQ) maps to the peak gain; any other type (1 LS, 2 HS in these cases) maps to the
  // shelf gain. The result is a reference, so assigning through it sets only the array the band's
  // current type selects.
  const auto i = static_cast<std::size_t>(k);
  return m.EqType[i] == 0 ? m.EqPeakGainIndex[i] : m.EqShelfGainIndex[i];
}

// Builds the window offscreen with a band editor and a crossover editor on one backend. There is
// no scheduler, so the slots each verb raises stay pending until TakeQueued reads and clears them.
class EqEditorTest : public ::testing::Test {
 protected:
  EqEditorTest() {
    App();
    form = std::make_unique<TForm1>(dialogs);
    box = form->RzGroupBox8;
    // With the link marked open the verbs queue frames as well as changing the model. Frames are
    // addressed to index 4; TakeQueued and the crossover frame check expect that index.
    test::WritableSession(backend).LinkOpen = true;
    test::WritableSession(backend).DeviceIndex = 4;
    // Made before the band editor, which keeps a reference to it.
    busy = std::make_unique<BusyLine>(backend.Runner(), form->StatusBar1);
    // The editors ask the lambda for the channel on every call, so a case switches channel by
    // assigning `channel`. Nothing needs rebuilding.
    bands = std::make_unique<EqBandEditor>(
        *box, backend, snapshot, form->RzGroupBox1, form->RzGroupBox1->RzProgressBar1, form->regions, *busy,
        [this] { return channel; });
    crossover = std::make_unique<CrossoverEditor>(*box, backend, snapshot, [this] { return channel; });
    // What the EQ controller follows: the bands and crossovers the verbs changed.
    QObject::connect(&backend, &DeviceBackend::ModelChanged, [this](ModelChange change) {
      if (change.kind == ModelChange::EqBand) updated.push_back(change.index);
      if (change.kind == ModelChange::Crossover) crossed.push_back(change.index);
    });
    // Fills the rows from the starting model, so the first typed value is compared against text
    // already shown.
    bands->FillEqPanel(channel);
    crossover->Fill(channel);
  }
  // Runs the scripted dialogs' check when each case ends, before any member is destroyed.
  ~EqEditorTest() override { dialogs.Verify(); }

  // Writes through this reference skip the verbs: they raise no slot and emit no ModelChanged.
  // Cases use it to set up state.
  ParameterModel& Model() { return test::WritableSession(backend).model; }

  // The slots raised since the last call; each must carry the frame of the model as it is now, laid out as the wire
  // has it (written out in the test, not built by the program's catalogue).
  std::set<int> TakeQueued() {
    DeviceSession& s = test::WritableSession(backend);
    std::set<int> raised;
    // Slot numbers run from 1 to kSlotCount inclusive.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      if (!s.commandSlots.IsPending(slot)) continue;
      raised.insert(slot);
      // The queued frame must match one built in the test from the model as it is now. A frame
      // queued before a later model change therefore fails here.
      EXPECT_EQ(test::wire::HexOf(s.commandSlots.FrameFor(slot, s.DeviceIndex)),
                test::wire::SlotWrite(slot, s.model, s.DeviceIndex))
          << "slot " << slot;
    }
    // Clearing makes the next call see only slots raised after this one. Repeated raises of one
    // slot collapse into a single set entry.
    s.commandSlots.ClearAllSlots();
    return raised;
  }
  // std::exchange hands back the list and leaves it empty.
  std::vector<int> TakeUpdated() { return std::exchange(updated, {}); }
  std::vector<int> TakeCrossed() { return std::exchange(crossed, {}); }

  test::ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
  EqBox* box = nullptr;
  // Members are destroyed in reverse order. The editors and the busy line, declared below, go
  // before the backend and form they refer to.
  DeviceBackend backend;
  EditSnapshot snapshot;
  // The mid channel is open unless a case changes it.
  int channel = kMid;
  std::vector<int> updated;
  std::vector<int> crossed;
  std::unique_ptr<BusyLine> busy;
  std::unique_ptr<EqBandEditor> bands;
  std::unique_ptr<CrossoverEditor> crossover;
};

TEST_F(EqEditorTest, TypedValuesAreClampedAndSnappedToTheTables) {
  using C = EqBandEditor::Column;
  const struct {
    C column;
    const char* typed;
    const char* shown;
  } cases[] = {
      {C::kFreq, "50", "49.6"},    {C::kFreq, "100", "99.2"},   {C::kFreq, "1015", "1000"},
      {C::kFreq, "99999", "21900"}, {C::kFreq, "5", "19.7"},    {C::kFreq, "21900", "21900"},
      {C::kQ, "0.3", "0.2"},       {C::kQ, "0.5", "0.4"},       {C::kQ, "50", "36"},
      {C::kQ, "0", "0.2"},         {C::kGain, "-30", "-24"},    {C::kGain, "7.1", "7"},
      {C::kGain, "7.3", "7.2"},    {C::kGain, "-0.1", "-0.2"},  {C::kGain, "0.1", "0"},
      {C::kGain, "99", "12"},
  };
  // Bands are numbered six per channel, so band b of a channel is 6 × channel + b.
  const int b = 2, k = 6 * kMid + b;
  EqBandRow& row = box->Bands[b];
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " -> " + c.shown);
    QLineEdit* edit = c.column == C::kFreq ? row.freq : c.column == C::kQ ? row.q : row.gain;
    // Start each case from a value the typed text differs from.
    Model().EqFreqIndex[k] = 100, Model().EqQIndex[k] = 100, GainInEffect(Model(), k) = 100;
    bands->FillEqPanel(channel);
    // Each case expects a value halfway between two table entries to take the lower one. For
    // example, gain 7.1 lies between 7 and 7.2 and shows 7; Q 0.3 shows 0.2.
    TypeAndEnter(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    const double* table = c.column == C::kFreq ? FreqTable.data() : c.column == C::kQ ? QTable.data()
                                                                                     : EqGainTable.data();
    const int index = c.column == C::kFreq ? Model().EqFreqIndex[k]
                      : c.column == C::kQ  ? Model().EqQIndex[k]
                                           : GainInEffect(Model(), k);
    // The shown text must be exactly the table entry at the stored index, not the typed number
    // rounded.
    EXPECT_EQ(GeneralNumberText(table[index]), c.shown);
    EXPECT_EQ(TakeUpdated(), std::vector<int>{k});
    EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
    // Leaving after Enter must not commit the same value a second time.
    Leave(edit);
    EXPECT_TRUE(TakeQueued().empty());
  }
  // 49.6 Hz is entry 32 of the frequency table.
  TypeAndEnter(row.freq, QStringLiteral("50"));
  EXPECT_EQ(Model().EqFreqIndex[k], 32);
}

TEST_F(EqEditorTest, KeyFilterAndNotANumber) {
  QLineEdit* freq = box->RzEdit95;
  QLineEdit* gain = box->RzEdit107;
  Focus(freq);
  // The frequency edit swallows letters, minus, comma and space, so "1a2-, 3" leaves "123".
  TypeOver(freq, QStringLiteral("1a2-, 3"));
  EXPECT_EQ(freq->text(), QStringLiteral("123"));  // frequencies take no minus and no letters
  Leave(freq);
  // Drops what the two filtered commits raised, so the checks below see only the malformed entry.
  TakeQueued();
  TakeUpdated();
  Focus(gain);
  // The gain edit keeps the minus and the dot but drops the letter.
  TypeOver(gain, QStringLiteral("-4.5x"));
  EXPECT_EQ(gain->text(), QStringLiteral("-4.5"));
  Leave(gain);
  TakeQueued();
  TakeUpdated();

  // 1.2.3 is put back to the text on entry; nothing changes, nothing is sent.
  const ParameterModel before = Model();
  // The text on entry is kept; a value that does not parse as a number is replaced by it on
  // leaving.
  const QString entry = box->RzEdit103->text();
  Focus(box->RzEdit103);
  TypeOver(box->RzEdit103, QStringLiteral("1.2.3"));
  Leave(box->RzEdit103);
  EXPECT_EQ(box->RzEdit103->text(), entry);
  EXPECT_EQ(Model().EqQIndex, before.EqQIndex);
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_TRUE(TakeUpdated().empty());
}

TEST_F(EqEditorTest, EnterTwiceSendsOnceAndLeavingAfterwardsSendsNothing) {
  QLineEdit* freq = box->RzEdit97;
  const int k = 6 * kMid + 3;
  TypeAndEnter(freq, QStringLiteral("1000"));
  EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
  // Enter on unchanged text raises nothing.
  PressEnter(freq);
  EXPECT_TRUE(TakeQueued().empty());
  Leave(freq);
  EXPECT_TRUE(TakeQueued().empty());
  // Leaving an edit that was entered and not changed sends nothing either.
  Focus(box->RzEdit104);
  Leave(box->RzEdit104);
  EXPECT_TRUE(TakeQueued().empty());
  // Only the first Enter produced a band change; the second Enter and both leaves added none.
  EXPECT_EQ(TakeUpdated(), std::vector<int>{k});
  // Without Enter, leaving a changed edit commits.
  Focus(box->RzEdit109);
  TypeOver(box->RzEdit109, QStringLiteral("3"));
  Leave(box->RzEdit109);
  EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
  EXPECT_EQ(EqGainTable[static_cast<std::size_t>(Model().EqPeakGainIndex[k])], 3.0);
}

TEST_F(EqEditorTest, PeqAndShelvesKeepTheirOwnGain) {
  const int b = 1, k = 6 * kMid + b;
  QComboBox* type = box->RzComboBox67;
  QLineEdit* gain = box->RzEdit107;
  // The band starts as PEQ, so 6 dB goes into the peak gain.
  TypeAndEnter(gain, QStringLiteral("6"));
  Leave(gain);
  TakeQueued();
  Choose(type, 1);  // LS: a fresh band's shelf gain is 0 dB
  EXPECT_EQ(Model().EqType[k], 1);
  EXPECT_EQ(gain->text(), QStringLiteral("0"));
  // Changing the type queues the band's frame even though no gain was typed.
  EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
  TypeAndEnter(gain, QStringLiteral("-3"));
  Leave(gain);
  // LS and HS read the same shelf gain, so -3 stays.
  Choose(type, 2);  // HS shares the shelf gain
  EXPECT_EQ(gain->text(), QStringLiteral("-3"));
  Choose(type, 0);
  EXPECT_EQ(gain->text(), QStringLiteral("6"));
  EXPECT_EQ(Model().EqPeakGainIndex[k], NearestIndex(EqGainTable, 6.0));
  EXPECT_EQ(Model().EqShelfGainIndex[k], NearestIndex(EqGainTable, -3.0));
  // The gain commit and both type changes raised one slot, and the set holds it once.
  EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
}

TEST_F(EqEditorTest, SpinsStepByOneEntryAndDoNothingAtTheEnds) {
  using C = EqBandEditor::Column;
  const int b = 5, k = 6 * kMid + b;
  const struct {
    C column;
    QLineEdit* edit;
    SpinButtons* spin;
    int maxIndex;
  } cases[] = {
      {C::kFreq, box->RzEdit111, box->RzSpinButtons87, kMaxFreqIndex},
      {C::kQ, box->RzEdit112, box->RzSpinButtons88, kMaxQIndex},
      {C::kGain, box->RzEdit113, box->RzSpinButtons89, kMaxEqGainIndex},
  };
  // Returns a reference into the model, so the loop can set the index directly before each fill.
  auto index = [&](C column) -> int& {
    return column == C::kFreq ? Model().EqFreqIndex[k] : column == C::kQ ? Model().EqQIndex[k]
                                                                        : Model().EqPeakGainIndex[k];
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString());
    for (const int end : {0, c.maxIndex}) {
      index(c.column) = end;
      bands->FillEqPanel(channel);
      const QString shown = c.edit->text();
      (end == 0 ? c.spin->DownLeft : c.spin->UpRight)->click();
      EXPECT_EQ(index(c.column), end);
      EXPECT_EQ(c.edit->text(), shown);
      EXPECT_TRUE(TakeQueued().empty());
      EXPECT_TRUE(TakeUpdated().empty());
      // One step back inside the range.
      (end == 0 ? c.spin->UpRight : c.spin->DownLeft)->click();
      EXPECT_EQ(index(c.column), end == 0 ? 1 : end - 1);
      EXPECT_NE(c.edit->text(), shown);
      EXPECT_EQ(TakeQueued(), std::set<int>{EqBandSlot(k)});
      EXPECT_EQ(TakeUpdated(), std::vector<int>{k});
    }
  }
}

TEST_F(EqEditorTest, ZeroDbFlattensTheSixBandsOnlyWhileLinked) {
  channel = kMain;
  for (int b = 0; b < 6; ++b) {
    // Bands 18 to 23 are the open main channel's six. Peak index 150 is +6 dB (−24 + 150 × 0.2)
    // and shelf index 60 is −12 dB.
    Model().EqPeakGainIndex[18 + b] = 150;
    Model().EqShelfGainIndex[18 + b] = 60;
  }
  Model().EqType[18 + 3] = 1;  // one shelf band
  bands->FillEqPanel(channel);
  const ParameterModel before = Model();

  // With the link closed the button does nothing: no model change, no progress panel, no
  // flattening. Band 0 still shows 6.
  test::WritableSession(backend).LinkOpen = false;
  box->RzButton97->click();
  EXPECT_EQ(Model().EqPeakGainIndex, before.EqPeakGainIndex);
  EXPECT_EQ(Model().EqShelfGainIndex, before.EqShelfGainIndex);
  EXPECT_FALSE(form->RzGroupBox1->isVisibleTo(form.get()));
  EXPECT_TRUE(box->isEnabled());
  EXPECT_FALSE(backend.Flattening().Running());
  EXPECT_TRUE(TakeUpdated().empty());
  EXPECT_EQ(box->RzEdit106->text(), QStringLiteral("6"));

  test::WritableSession(backend).LinkOpen = true;
  // Set to 80 to show that the click resets the bar to 0.
  form->RzGroupBox1->RzProgressBar1->setValue(80);
  box->RzButton97->click();
  EXPECT_TRUE(form->RzGroupBox1->isVisibleTo(form.get()));
  EXPECT_EQ(form->RzGroupBox1->pos(), QPoint(208, 512));
  EXPECT_EQ(form->RzGroupBox1->RzProgressBar1->value(), 0);
  // The box and the three group boxes stay disabled while the flattening runs.
  for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(form->GroupBox1),
                     static_cast<QWidget*>(form->GroupBox2), static_cast<QWidget*>(form->GroupBox3)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(backend.Flattening().Running());
  EXPECT_EQ(TakeUpdated(), (std::vector<int>{18, 19, 20, 21, 22, 23}));
  std::set<int> six;
  for (int k = 18; k < 24; ++k) six.insert(EqBandSlot(k));
  EXPECT_EQ(TakeQueued(), six);
  for (int k = 18; k < 24; ++k) {
    // Index 120 is 0 dB. Each band flattens only the gain its type uses.
    EXPECT_EQ(GainInEffect(Model(), k), 120);
    // The gain of the other kind is kept.
    EXPECT_EQ(k == 21 ? Model().EqPeakGainIndex[k] : Model().EqShelfGainIndex[k], k == 21 ? 150 : 60);
  }
  for (const EqBandRow& row : box->Bands) EXPECT_EQ(row.gain->text(), QStringLiteral("0"));
  EXPECT_EQ(Model().EqPeakGainIndex[0], before.EqPeakGainIndex[0]);  // other channels untouched
}

TEST_F(EqEditorTest, FillAndDragRewriteShowTheModel) {
  channel = kLow;
  const int k = 6 * kLow + 4;
  // Every value is at a table end: frequency 0 is 19.7 Hz, Q 179 is 36, shelf 0 is −24 dB, and
  // type 2 is HS.
  Model().EqFreqIndex[k] = 0, Model().EqQIndex[k] = 179, Model().EqType[k] = 2, Model().EqShelfGainIndex[k] = 0;
  Model().HpfFreqIndex[kLow] = 243, Model().HpfType[kLow] = 8;
  Model().LpfFreqIndex[kLow] = 0, Model().LpfType[kLow] = 4;
  bands->FillEqPanel(channel);
  crossover->Fill(channel);
  EXPECT_EQ(box->RzEdit98->text(), QStringLiteral("19.7"));
  EXPECT_EQ(box->RzEdit105->text(), QStringLiteral("36"));
  EXPECT_EQ(box->RzEdit110->text(), QStringLiteral("-24"));
  EXPECT_EQ(box->RzComboBox74->currentIndex(), 2);
  EXPECT_EQ(box->RzEdit205->text(), QStringLiteral("21900"));
  EXPECT_EQ(box->RzComboBox69->currentText(), QStringLiteral("24db-Bessel"));
  EXPECT_EQ(box->RzEdit206->text(), QStringLiteral("19.7"));
  EXPECT_EQ(box->RzComboBox71->currentIndex(), 4);
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_TRUE(TakeUpdated().empty());
  EXPECT_TRUE(TakeCrossed().empty());

  // Another client changes a band and the crossover of the open channel through the verbs: the row and the lists
  // show it; a band of another channel leaves the rows alone.
  backend.SetEqType(k, 0);
  EXPECT_EQ(box->RzComboBox74->currentIndex(), 0);
  EXPECT_EQ(box->RzEdit110->text(), QString::fromStdString(GeneralNumberText(EqGainTable[120])));
  backend.SetEqQ(k, 0);
  EXPECT_EQ(box->RzEdit105->text(), QStringLiteral("0.2"));
  backend.SetCrossoverType(kLow, Filter::HighPass, 3);
  EXPECT_EQ(box->RzComboBox69->currentIndex(), 3);
  backend.SetCrossoverFreq(kLow, Filter::LowPass, 32);
  EXPECT_EQ(box->RzEdit206->text(), QStringLiteral("49.6"));
  // Band 4 and the high channel's crossover are not the open channel's, so the row and the list
  // keep the values just set.
  backend.SetEqQ(4, 179);
  backend.SetCrossoverType(kHigh, Filter::HighPass, 8);
  EXPECT_EQ(box->RzEdit105->text(), QStringLiteral("0.2"));
  EXPECT_EQ(box->RzComboBox69->currentIndex(), 3);
  TakeQueued();
  TakeUpdated();
  TakeCrossed();
  // Set back to HS directly, without a verb, so the drag check below reads the shelf gain and
  // nothing is queued.
  Model().EqType[k] = 2;

  // The drag moves a band: its frequency and gain edits follow the model.
  Model().EqFreqIndex[k] = 32, Model().EqShelfGainIndex[k] = 150;
  // Rewrites only the band's edits from the model; it queues nothing.
  bands->ShowBandPosition(k);
  EXPECT_EQ(box->RzEdit98->text(), QStringLiteral("49.6"));
  EXPECT_EQ(box->RzEdit110->text(), QString::fromStdString(GeneralNumberText(EqGainTable[150])));
  EXPECT_TRUE(TakeQueued().empty());
}

TEST_F(EqEditorTest, CrossoverEditsQueueTheChannelsCrossover) {
  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
    int index;
  } cases[] = {
      {box->RzEdit205, "5", "19.7", 0},    {box->RzEdit206, "30000", "21900", 243},
      {box->RzEdit205, "20", "19.7", 0},   {box->RzEdit206, "20.1", "20.3", 1},
      {box->RzEdit205, "1000", "1000", -1},
  };
  // The crossover slot of each channel, in channel order 0 to 3.
  const int expectedSlot[] = {2, 5, 8, 36};
  for (int c = 0; c < kChannelCount; ++c) {
    channel = c;
    for (const auto& t : cases) {
      SCOPED_TRACE(std::to_string(c) + ": " + t.typed);
      // RzEdit205 holds the high-pass cutoff; RzEdit206 holds the low-pass cutoff.
      const bool high = t.edit == box->RzEdit205;
      // Both indices start at 100. The typed text then differs, and the other filter's index can
      // be checked for staying 100.
      Model().HpfFreqIndex[c] = 100, Model().LpfFreqIndex[c] = 100;
      crossover->Fill(c);
      TypeAndEnter(t.edit, QString::fromLatin1(t.typed));
      EXPECT_EQ(t.edit->text(), QString::fromLatin1(t.shown));
      const int stored = high ? Model().HpfFreqIndex[c] : Model().LpfFreqIndex[c];
      // An index of −1 skips the index check; the text check below still applies.
      if (t.index >= 0) {
        EXPECT_EQ(stored, t.index);
      }
      EXPECT_EQ(GeneralNumberText(FreqTable[static_cast<std::size_t>(stored)]), t.shown);
      EXPECT_EQ((high ? Model().LpfFreqIndex : Model().HpfFreqIndex)[c], 100);
      EXPECT_EQ(TakeQueued(), std::set<int>{expectedSlot[c]});
      EXPECT_EQ(TakeCrossed(), std::vector<int>{c});
      // Enter again and leaving afterwards must raise nothing.
      PressEnter(t.edit);
      Leave(t.edit);
      EXPECT_TRUE(TakeQueued().empty());
    }
  }
  // The frame carries the channel's indices and types.
  channel = kMain;
  Choose(box->RzComboBox71, 7);
  EXPECT_EQ(Model().LpfType[kMain], 7);
  EXPECT_EQ(TakeQueued(), std::set<int>{kMainCrossoverSlot});
  // No TakeQueued follows this choice, so the slot stays pending. The frame is read below with
  // both types set.
  Choose(box->RzComboBox69, 3);
  // Main crossover: Area 4, Record 0, to index 4; high-pass index and type 3, low-pass index and type 7.
  const int hpf = Model().HpfFreqIndex[kMain], lpf = Model().LpfFreqIndex[kMain];
  EXPECT_EQ(test::wire::HexOf(test::WritableSession(backend).commandSlots.FrameFor(kMainCrossoverSlot, 4)),
            test::wire::Frame(4, 0xA1, 0, 4, 0, {hpf, 3, 0, 0, lpf, 7, 0, 0}));
}

TEST_F(EqEditorTest, CrossoverSpinsAndKeys) {
  channel = kHigh;
  Model().HpfFreqIndex[kHigh] = 0, Model().LpfFreqIndex[kHigh] = 243;
  crossover->Fill(channel);
  // Both cutoffs are already at their ends, so these clicks change and queue nothing.
  box->RzSpinButtons181->DownLeft->click();
  box->RzSpinButtons182->UpRight->click();
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_TRUE(TakeCrossed().empty());
  box->RzSpinButtons181->UpRight->click();
  EXPECT_EQ(Model().HpfFreqIndex[kHigh], 1);
  EXPECT_EQ(box->RzEdit205->text(), QString::fromStdString(GeneralNumberText(FreqTable[1])));
  box->RzSpinButtons182->DownLeft->click();
  EXPECT_EQ(Model().LpfFreqIndex[kHigh], 242);
  // Both steps raised the same crossover slot, which the set holds once; the change list records
  // it twice.
  EXPECT_EQ(TakeQueued(), std::set<int>{CrossoverSlot(kHigh)});
  EXPECT_EQ(TakeCrossed(), (std::vector<int>{kHigh, kHigh}));

  // Cutoffs take no minus; 1.2.3 is put back.
  const QString entry = box->RzEdit206->text();
  Focus(box->RzEdit206);
  // The cutoff edit drops the minus, so the text left is "1.2.3"; it does not parse and is
  // replaced on leaving.
  TypeOver(box->RzEdit206, QStringLiteral("-1.2.3"));
  EXPECT_EQ(box->RzEdit206->text(), QStringLiteral("1.2.3"));
  Leave(box->RzEdit206);
  EXPECT_EQ(box->RzEdit206->text(), entry);
  EXPECT_TRUE(TakeQueued().empty());
  EXPECT_EQ(Model().LpfFreqIndex[kHigh], 242);
}

}  // namespace
}  // namespace k7310
