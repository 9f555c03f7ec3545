// k7310ctl's arguments: the group names of the window's list and the settings of `set`, each reaching its verb with
// the value the user meant (no link: the verbs keep the change in the model).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ctl/arguments.h"
#include "eq/scales.h"
#include "backend/device_backend.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

// Each text is parsed into a group item from 0 to 7: "Usr0" to "Usr3" give 0 to 3, "Pre4" to
// "Pre7" give 4 to 7, and a bare number from 1 to 8 gives that number minus one (so "5" gives 4).
// The prefix's letter case does not matter, but a Usr index above 3, a Pre index below 4, a
// missing digit, an empty text and "Pre07" are all refused.
TEST(CtlArguments, GroupsByNameOrNumber) {
  const struct {
    const char* text;
    int item;  // -1: refused
  } cases[] = {{"Usr0", 0}, {"usr3", 3}, {"PRE4", 4}, {"Pre7", 7}, {"1", 0}, {"8", 7}, {"5", 4},
               {"Usr4", -1}, {"Pre3", -1}, {"0", -1}, {"9", -1}, {"Usr", -1}, {"", -1}, {"Pre07", -1}};
  for (const auto& c : cases) {
    const auto item = ParseGroupItem(QString::fromLatin1(c.text));
    // A refusal is an empty optional, so value_or(-1) lets one column hold both the accepted items
    // and the refusals.
    EXPECT_EQ(item.value_or(-1), c.item) << c.text;
    if (item) {
      // The name GroupItemName gives an accepted item must parse back to that same item, so the
      // names and the parser agree for every item the cases reach.
      EXPECT_EQ(ParseGroupItem(GroupItemName(*item)), item);
    }
  }
}

TEST(CtlArguments, SetReachesItsVerb) {
  int argc = 1;
  char name[] = "test_ctl_args";
  char* argv[] = {name, nullptr};
  // The application object is made before the backend. With no link set, each verb is expected to
  // answer Stored, keeping the change in the model only.
  QCoreApplication app(argc, argv);
  DeviceBackend b;
  // On a failed parse the verb is skipped and the parse error is printed with the words, so the
  // model check that follows shows which step went wrong.
  const auto apply = [&](const QStringList& words) {
    QString error;
    const auto change = ParseSetChange(words, error);
    EXPECT_TRUE(change) << words.join(' ').toStdString() << ": " << error.toStdString();
    if (change) {
      EXPECT_EQ(ApplySetChange(b, *change), VerbResult::Stored) << words.join(' ').toStdString();
    }
  };
  apply({"gain", "high", "-3.5"});
  // Gain is held as an index into ChannelGainTable, so the value given must itself be an entry of
  // that table for the exact comparison to hold.
  EXPECT_DOUBLE_EQ(ChannelGainTable[static_cast<std::size_t>(b.Model().OutGainIndex[kHigh])], -3.5);
  apply({"mute", "LOW", "on"});
  // Muting is stored as OutOn being 0: the field says whether the output is on.
  EXPECT_EQ(b.Model().OutOn[kLow], 0);
  apply({"polarity", "main", "inverted"});
  EXPECT_EQ(b.Model().OutPolarity[kMain], 1);
  apply({"volume", "150"});
  EXPECT_EQ(b.Model().MasterVolume, 150);
  apply({"delay", "mid", "40"});
  EXPECT_EQ(b.Model().OutDelay[kMid], 40);
  apply({"delay", "main", "2.5ms"});
  // With an "ms" suffix the value is turned into the nearest delay step, so the step held may be
  // off from 2.5 ms by up to half a step's length. The 1e-9 absorbs double rounding.
  EXPECT_NEAR(DelayStepsToMs(b.Model().OutDelay[kMain]), 2.5, DelayStepsToMs(1) / 2 + 1e-9);
  apply({"limiter", "high", "attack", "6"});
  EXPECT_EQ(b.Model().LimAttack[kHigh], 6);
  apply({"btl", "2"});
  EXPECT_EQ(b.Model().BtlMode, 2);
  apply({"recoup", "on"});
  EXPECT_EQ(b.Model().Recoup, 1);
}

// Each word list here must be refused: no words at all, a value beyond its range, a word that no
// control takes, a missing value, or a setting `set` does not accept.
TEST(CtlArguments, SetRefusesWhatNoControlTakes) {
  const QList<QStringList> bad = {{},
                                  {"gain", "main", "1"},
                                  {"gain", "high", "loud"},
                                  {"gain", "high"},
                                  {"mute", "high", "yes"},
                                  {"polarity", "left", "normal"},
                                  {"volume", "302"},
                                  {"delay", "high", "413"},
                                  {"delay", "high", "-1ms"},
                                  {"delay", "high", "99ms"},
                                  {"limiter", "high", "threshold", "20"},
                                  {"limiter", "main", "attack", "1"},
                                  {"limiter", "high", "knee", "1"},
                                  {"btl", "4"},
                                  {"eq", "high", "1"}};
  for (const QStringList& words : bad) {
    QString error;
    EXPECT_FALSE(ParseSetChange(words, error)) << words.join(' ').toStdString();
    // A refusal must always come with a message; an empty optional alone is not enough.
    EXPECT_FALSE(error.isEmpty()) << words.join(' ').toStdString();
  }
}

// Every settable value with a range, inside, at both ends and just beyond them: a value the range holds reaches the
// verb, and the line shown is what the backend then holds (the nearest step); a value beyond an end is refused with
// the range named, where the verb would have clamped it without a word.
TEST(CtlArguments, SetRangesAreNamedAndTheHeldValueShown) {
  int argc = 1;
  char name[] = "test_ctl_args";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // Each case has either a shown line (accepted) or a range (refused), not both. For example,
  // "2.5ms" becomes 119 steps, shown as 2.499 ms: 412 steps are 8.652 ms, so one step is 0.021 ms
  // and 119 × 0.021 = 2.499. "8.7ms" lies past 8.652 and is refused.
  const struct {
    QStringList words;
    const char* shown;  // the held setting; nullptr: refused
    const char* range;  // named in the refusal
  } cases[] = {
      {{"gain", "high", "-20"}, "gain high -20.0 dB", nullptr},
      {{"gain", "high", "5"}, "gain high +5.0 dB", nullptr},
      {{"gain", "mid", "4.96"}, "gain mid +5.0 dB", nullptr},
      {{"gain", "high", "-3.44"}, "gain high -3.4 dB", nullptr},
      {{"gain", "high", "-20.1"}, nullptr, "-20.0..+5.0 dB"},
      {{"gain", "high", "5.01"}, nullptr, "-20.0..+5.0 dB"},
      {{"gain", "high", "9"}, nullptr, "-20.0..+5.0 dB"},
      {{"gain", "low", "0"}, "gain low 0.0 dB", nullptr},
      {{"gain", "low", "0.1"}, nullptr, "-20.0..0.0 dB"},
      {{"gain", "low", "-21"}, nullptr, "-20.0..0.0 dB"},
      {{"volume", "0"}, "volume 0 (muted)", nullptr},
      {{"volume", "150"}, "volume 150 (-30.2 dB)", nullptr},
      {{"volume", "301"}, "volume 301 (0.0 dB)", nullptr},
      {{"volume", "-1"}, nullptr, "0..301"},
      {{"volume", "302"}, nullptr, "0..301"},
      {{"delay", "high", "0"}, "delay high 0 steps (0.000 ms)", nullptr},
      {{"delay", "main", "412"}, "delay main 412 steps (8.652 ms)", nullptr},
      {{"delay", "mid", "-1"}, nullptr, "0..412 steps"},
      {{"delay", "mid", "413"}, nullptr, "0..412 steps"},
      {{"delay", "main", "2.5ms"}, "delay main 119 steps (2.499 ms)", nullptr},
      {{"delay", "low", "8.652ms"}, "delay low 412 steps (8.652 ms)", nullptr},
      {{"delay", "low", "0ms"}, "delay low 0 steps (0.000 ms)", nullptr},
      {{"delay", "low", "-0.01ms"}, nullptr, "0..8.652 ms"},
      {{"delay", "low", "8.7ms"}, nullptr, "0..8.652 ms"},
      {{"limiter", "high", "threshold", "0"}, "limiter high threshold 0", nullptr},
      {{"limiter", "high", "threshold", "19"}, "limiter high threshold 19", nullptr},
      {{"limiter", "high", "threshold", "-1"}, nullptr, "0..19"},
      {{"limiter", "high", "threshold", "20"}, nullptr, "0..19"},
      {{"limiter", "low", "attack", "6"}, "limiter low attack 6", nullptr},
      {{"limiter", "low", "attack", "7"}, nullptr, "0..6"},
      {{"limiter", "mid", "release", "0"}, "limiter mid release 0", nullptr},
      {{"limiter", "mid", "release", "7"}, nullptr, "0..6"},
      {{"btl", "0"}, "btl 0", nullptr},
      {{"btl", "3"}, "btl 3", nullptr},
      {{"btl", "-1"}, nullptr, "0..3"},
      {{"btl", "4"}, nullptr, "0..3"},
      {{"mute", "low", "on"}, "mute low on", nullptr},
      {{"polarity", "main", "inverted"}, "polarity main inverted", nullptr},
      {{"recoup", "off"}, "recoup off", nullptr},
  };
  for (const auto& c : cases) {
    const std::string what = c.words.join(' ').toStdString();
    // Each case gets a fresh backend, so a change stored by an earlier case cannot show up in a
    // later case's held setting.
    DeviceBackend b;
    QString error;
    const auto change = ParseSetChange(c.words, error);
    if (!c.shown) {
      EXPECT_FALSE(change) << what;
      // The refusal must name the range that was left, such as "-20.0..0.0 dB" for the low gain,
      // rather than just reject the value.
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.range))) << what << ": " << error.toStdString();
      continue;
    }
    ASSERT_TRUE(change) << what << ": " << error.toStdString();
    EXPECT_EQ(ApplySetChange(b, *change), VerbResult::Stored) << what;
    // HeldSetting reads the value back from the backend after the verb, so the line shows the
    // nearest step actually held. For example, "4.96" is shown as +5.0 dB and "-3.44" as -3.4 dB.
    EXPECT_EQ(HeldSetting(b, *change).toStdString(), c.shown) << what;
  }
}

}  // namespace
}  // namespace k7310
