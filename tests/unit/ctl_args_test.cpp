// k7310ctl's arguments: the group names of the window's list and the settings of `set`, each reaching its verb with
// the value the user meant (no link: the verbs keep the change in the model).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "ctl/arguments.h"
#include "eq/scales.h"
#include "link/device_backend.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

TEST(CtlArguments, GroupsByNameOrNumber) {
  const struct {
    const char* text;
    int item;  // -1: refused
  } cases[] = {{"Usr0", 0}, {"usr3", 3}, {"PRE4", 4}, {"Pre7", 7}, {"1", 0}, {"8", 7}, {"5", 4},
               {"Usr4", -1}, {"Pre3", -1}, {"0", -1}, {"9", -1}, {"Usr", -1}, {"", -1}, {"Pre07", -1}};
  for (const auto& c : cases) {
    const auto item = ParseGroupItem(QString::fromLatin1(c.text));
    EXPECT_EQ(item.value_or(-1), c.item) << c.text;
    if (item) {
      EXPECT_EQ(ParseGroupItem(GroupItemName(*item)), item);
    }
  }
}

TEST(CtlArguments, SetReachesItsVerb) {
  int argc = 1;
  char name[] = "test_ctl_args";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  DeviceBackend b;
  const auto apply = [&](const QStringList& words) {
    QString error;
    const auto change = ParseSetChange(words, error);
    EXPECT_TRUE(change) << words.join(' ').toStdString() << ": " << error.toStdString();
    if (change) {
      EXPECT_EQ(ApplySetChange(b, *change), VerbResult::Stored) << words.join(' ').toStdString();
    }
  };
  apply({"gain", "high", "-3.5"});
  EXPECT_DOUBLE_EQ(ChannelGainTable[static_cast<std::size_t>(b.Model().OutGainIndex[kHigh])], -3.5);
  apply({"mute", "LOW", "on"});
  EXPECT_EQ(b.Model().OutOn[kLow], 0);
  apply({"polarity", "main", "inverted"});
  EXPECT_EQ(b.Model().OutPolarity[kMain], 1);
  apply({"volume", "150"});
  EXPECT_EQ(b.Model().MasterVolume, 150);
  apply({"delay", "mid", "40"});
  EXPECT_EQ(b.Model().OutDelay[kMid], 40);
  apply({"delay", "main", "2.5ms"});
  EXPECT_NEAR(DelayStepsToMs(b.Model().OutDelay[kMain]), 2.5, DelayStepsToMs(1) / 2 + 1e-9);
  apply({"limiter", "high", "attack", "6"});
  EXPECT_EQ(b.Model().LimAttack[kHigh], 6);
  apply({"btl", "2"});
  EXPECT_EQ(b.Model().BtlMode, 2);
  apply({"recoup", "on"});
  EXPECT_EQ(b.Model().Recoup, 1);
}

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
    EXPECT_FALSE(error.isEmpty()) << words.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace k7310
