// k7310ctl eq import: REW's filter settings file onto one channel's six bands, fitted to the unit's tables (the core
// does the reading and the fit: eq/rew_filters.h, eq/eq_fit.h). Shows each band as it stands (a unit's, a group
// file's), as its nearest entries and as fitted, with the deviation figures; writes the fitted bands to the unit
// through the band verbs and waits until the unit has them.
//
// A group file (--file) is only read: its bands are shown as they stand and nothing is written to it.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ctl/command_handlers.h"
#include "ctl/tool.h"
#include "eq/eq_fit.h"
#include "eq/rew_filters.h"
#include "presets/backend/regular_files.h"
#include "presets/group_file.h"
#include "protocol/group_block.h"
#include "protocol/model.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

struct ChannelName {
  const char* name;
  int channel;
};
constexpr ChannelName kChannels[] = {{"high", kHigh}, {"mid", kMid}, {"low", kLow}};

// Matches the word exactly, case included, against kChannels; any other word gives null, which
// EqUsageError turns into its --channel message.
std::optional<int> ChannelOf(const QString& name) {
  for (const ChannelName& c : kChannels)
    if (name == QLatin1String(c.name)) return c.channel;
  return std::nullopt;
}

// Only a whole number of Hz inside kMinFitRateHz..kMaxFitRateHz passes: "48000" gives 48000.0,
// while "48k", "44100.5" or an out-of-range number give null.
std::optional<double> RateOf(const QString& text) {
  bool ok = false;
  const int hz = text.toInt(&ok);
  if (!ok || hz < kMinFitRateHz || hz > kMaxFitRateHz) return std::nullopt;
  return hz;
}

// Type 1 is labelled LS and 2 HS; every other value, 0 included, shows as PEQ, and elsewhere only
// type 0 carries a Q.
const char* TypeName(int type) { return type == 1 ? "LS" : type == 2 ? "HS" : "PEQ"; }

// A channel's bands as a model holds them (the gain in effect for each band's type).
ChannelBands BandsOf(const ParameterModel& m, int channel) {
  ChannelBands bands{};
  for (int b = 0; b < kBandsPerChannel; ++b) {
    // The model keeps all channels' bands in flat arrays, channel after channel: band b of channel
    // c sits at kBandsPerChannel * c + b, so band 2 of channel 1 is at kBandsPerChannel + 2.
    const int k = kBandsPerChannel * channel + b;
    // A peaking band (type 0) takes its gain index from EqPeakGainIndex, a shelf from
    // EqShelfGainIndex, so the gain is the one the unit applies for that type.
    bands[b] = {m.EqType[k], m.EqFreqIndex[k], m.EqQIndex[k],
                m.EqType[k] == 0 ? m.EqPeakGainIndex[k] : m.EqShelfGainIndex[k]};
  }
  return bands;
}

// The indices are looked up in FreqTable, EqGainTable and QTable, so they must lie inside those
// tables; the Q is printed only for type 0.
QString BandText(const UnitBand& b) {
  QString s = QStringLiteral("%1 %2 Hz %3 dB")
                  .arg(QLatin1String(TypeName(b.type)))
                  .arg(FreqTable[b.freqIndex])
                  .arg(EqGainTable[b.gainIndex], 0, 'f', 1);
  if (b.type == 0) s += QStringLiteral(" Q %1").arg(QTable[b.qIndex], 0, 'f', 1);
  return s;
}

// Carries both the table values and the indices behind them; q and qIndex appear only for a
// peaking band.
QJsonObject BandJson(const UnitBand& b) {
  QJsonObject o{{QStringLiteral("type"), QLatin1String(TypeName(b.type))},
                {QStringLiteral("freqHz"), FreqTable[b.freqIndex]},
                {QStringLiteral("gainDb"), EqGainTable[b.gainIndex]},
                {QStringLiteral("freqIndex"), b.freqIndex},
                {QStringLiteral("gainIndex"), b.gainIndex}};
  if (b.type == 0) {
    o.insert(QStringLiteral("q"), QTable[b.qIndex]);
    o.insert(QStringLiteral("qIndex"), b.qIndex);
  }
  return o;
}

// Shows REW's own values as parsed, the gain to two decimals and the Q to three; a filter whose q
// is not above zero is printed without a Q.
QString FilterText(const RewFilter& f) {
  QString s = QStringLiteral("%1 %2 Hz %3 dB").arg(QString::fromStdString(f.type)).arg(f.fcHz).arg(f.gainDb, 0, 'f', 2);
  if (f.q > 0.0) s += QStringLiteral(" Q %1").arg(f.q, 0, 'f', 3);
  return s;
}

QJsonObject FilterJson(const RewFilter& f) {
  QJsonObject o{{QStringLiteral("line"), f.line},
                {QStringLiteral("number"), f.number},
                {QStringLiteral("type"), QString::fromStdString(f.type)},
                {QStringLiteral("fcHz"), f.fcHz},
                {QStringLiteral("gainDb"), f.gainDb}};
  // q and shelfSlope are left out of the object unless they are above zero.
  if (f.q > 0.0) o.insert(QStringLiteral("q"), f.q);
  if (f.shelfSlope > 0.0) o.insert(QStringLiteral("shelfSlope"), f.shelfSlope);
  return o;
}

QJsonObject FiguresJson(const FitFigures& f) {
  return {{QStringLiteral("maxDb"), f.maxDb}, {QStringLiteral("rmsDb"), f.rmsDb}};
}

// The REW file, read and checked. Null on failure (the messages are out).
std::optional<RewFilterFile> ReadRewFile(const Output& out, const QString& path) {
  // Asks for one byte more than kMaxRewFileBytes, so a longer file is not handed on cut to exactly
  // the limit.
  const FileBytes read = ReadRegularFile(path, static_cast<qint64>(kMaxRewFileBytes) + 1);
  if (!read.error.isEmpty()) {
    out.Message(QStringLiteral("%1: %2").arg(path, read.error));
    return std::nullopt;
  }
  const std::string_view text(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size()));
  RewFilterFile f = ParseRewFilters(text);
  if (!f.Ok()) {
    // An error with a line number is shown as path:line: text; one with no line (0 or less) as
    // path: text.
    for (const RewLineError& e : f.errors)
      out.Message(e.line > 0 ? QStringLiteral("%1:%2: %3").arg(path).arg(e.line).arg(QString::fromStdString(e.what))
                             : QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what)));
    return std::nullopt;
  }
  return f;
}

// The bands of a one-group file's channel. Null on failure (the message is out).
std::optional<ChannelBands> GroupFileBands(const Output& out, const QString& path, int channel) {
  const FileBytes read = ReadRegularFile(path, static_cast<qint64>(kGroupFileReadLimit) + 1);
  if (!read.error.isEmpty()) {
    out.Message(QStringLiteral("%1: %2").arg(path, read.error));
    return std::nullopt;
  }
  const CheckedGroupFile c = CheckGroupFile(read.bytes.toStdString());
  ParameterModel m;
  // A file that passes the check but does not decode is reported as damaged too; when the check
  // names no kind of damage, the reason given is "empty".
  if (c.result != FileCheck::Ok || !DecodeBlock(c.block, m)) {
    const std::string why = c.damage.kind == FileDamage::Kind::None ? std::string("empty") : DescribeDamage(c.damage);
    out.Message(QStringLiteral("%1: File damaged. (%2)").arg(path, QString::fromStdString(why)));
    return std::nullopt;
  }
  return BandsOf(m, channel);
}

// Sends the bands through the band verbs and waits until the frames have gone and the unit answered a poll after.
int WriteBands(Tool& t, int channel, const ChannelBands& bands) {
  DeviceBackend& d = t.Backend();
  for (int b = 0; b < kBandsPerChannel; ++b) {
    const int k = kBandsPerChannel * channel + b;
    // The type first: the gain verb sets the gain of the band's type.
    for (const VerbResult r : {d.SetEqType(k, bands[b].type), d.SetEqFreq(k, bands[b].freqIndex),
                               d.SetEqQ(k, bands[b].qIndex), d.SetEqGain(k, bands[b].gainIndex)}) {
      // The first verb that is not queued stops the whole write with kExitFailed; the verbs of
      // earlier bands stay queued.
      if (r != VerbResult::Queued) {
        t.Out().Message(QStringLiteral("the unit did not take band %1: %2")
                            .arg(b + 1)
                            .arg(QString::fromLatin1(VerbResultName(r))));
        return kExitFailed;
      }
    }
  }
  // statusesAfter stays -1 while the backend still has changes pending; once they are gone it
  // records the status count, and the wait ends only when a later status arrives. For example, if
  // pending changes clear at count 7, the wait ends at count 8.
  int statusesAfter = -1;
  const bool done = t.WaitFor(
      [&] {
        // A lost link ends the wait at once, but the check below still treats it as no answer.
        if (t.LinkEndedSeen()) return true;
        if (statusesAfter < 0 && !d.ChangesPending()) statusesAfter = t.Statuses();
        return statusesAfter >= 0 && t.Statuses() > statusesAfter;
      },
      t.Opt().timeoutMs);
  if (!done || t.LinkEndedSeen()) {
    t.Out().Message(QStringLiteral("unit %1 does not answer").arg(t.Opt().id));
    return kExitNoAnswer;
  }
  // The bands are read back from the model after that poll; any difference in type, frequency, Q
  // or gain index gives kExitVerifyFailed.
  if (BandsOf(d.Model(), channel) != bands) {
    t.Out().Message(QStringLiteral("unit %1 does not hold the fitted bands").arg(t.Opt().id));
    return kExitVerifyFailed;
  }
  return kExitDone;
}

}  // namespace

// The checks run in order and the first that fails gives its message; an empty string means the
// options can be used. With neither --id nor --file, the command only shows the fit.
QString EqUsageError(const Options& o) {
  if (o.args.value(0) != QLatin1String("import")) return QStringLiteral("eq knows one action: import FILE");
  if (!ChannelOf(o.eqChannel)) return QStringLiteral("eq import needs --channel high, mid or low");
  if (!RateOf(o.eqRate))
    return QStringLiteral("--rate takes a sample rate in Hz, %1..%2").arg(kMinFitRateHz).arg(kMaxFitRateHz);
  if (o.id != 0 && !o.eqGroupFile.isEmpty()) return QStringLiteral("--id and --file exclude each other");
  return {};
}

int EqCommand(Tool& t) {
  const Options& o = t.Opt();
  const QString path = o.args.value(1);
  // Both dereferences rely on EqUsageError having accepted the channel and the rate before
  // EqCommand runs.
  const int channel = *ChannelOf(o.eqChannel);
  const double rate = *RateOf(o.eqRate);
  const std::optional<RewFilterFile> rew = ReadRewFile(t.Out(), path);
  if (!rew) return kExitFailed;

  // Filters at or above half the rate have no biquad at that rate.
  std::vector<RewFilter> filters;
  // The parser's own left-out filters are kept, and those at or above Nyquist are added. At 48000
  // Hz a filter at 24000 Hz is left out, while one at 23999 Hz is kept.
  std::vector<RewLeftOut> leftOut = rew->leftOut;
  for (const RewFilter& f : rew->filters) {
    if (f.fcHz < rate / 2.0)
      filters.push_back(f);
    else
      leftOut.push_back({f.line, f.number, f.type, "Fc at or above half the sample rate"});
  }
  if (filters.empty()) {
    // With no filter left there is no result object, so each left-out filter is told as a message.
    for (const RewLeftOut& l : leftOut)
      t.Out().Message(QStringLiteral("%1:%2: filter %3 %4 left out: %5")
                          .arg(path).arg(l.line).arg(l.number)
                          .arg(QString::fromStdString(l.type), QString::fromStdString(l.reason)));
    t.Out().Message(QStringLiteral("%1: no active filter the unit has a band for").arg(path));
    return kExitFailed;
  }

  // Stays null when neither --file nor --id is given; the bands are then shown as the fit gives
  // them.
  std::optional<ChannelBands> before;
  if (!o.eqGroupFile.isEmpty()) {
    before = GroupFileBands(t.Out(), o.eqGroupFile, channel);
    if (!before) return kExitFailed;
  } else if (o.id != 0) {
    // Connect's nonzero exit code is passed on unchanged.
    if (const int e = t.Connect(o.id)) return e;
    before = BandsOf(t.Backend().Model(), channel);
  }

  // fit.used is the number of bands the filters took, one filter per band in order; band b < used
  // is filters[b].
  const FitResult fit = FitToTables(AsCookbook(filters), rate);
  ChannelBands nearest = fit.nearest, fitted = fit.fitted;
  // The bands no filter takes are made flat where they stand; a shelf keeps the Q it has (shelves do not use it).
  if (before) {
    for (int b = 0; b < kBandsPerChannel; ++b) {
      // With 3 bands used, bands 3 onward (zero-based) take both the frequency and the Q of
      // before; a shelf in band 1 takes only the Q from before.
      if (b >= fit.used) nearest[b].freqIndex = fitted[b].freqIndex = (*before)[b].freqIndex;
      if (b >= fit.used || fitted[b].type != 0) nearest[b].qIndex = fitted[b].qIndex = (*before)[b].qIndex;
    }
  }

  // A group file is never a write target; with --id, --dry-run still connects and reads the unit's
  // bands but sends nothing.
  const bool write = o.id != 0 && !o.dryRun;
  int result = kExitDone;
  // A failed write does not stop the report; its exit code is returned after the result is
  // printed.
  if (write) result = WriteBands(t, channel, fitted);

  QJsonArray filtersJson, leftJson, bandsJson;
  for (const RewFilter& f : filters) filtersJson.append(FilterJson(f));
  // The count shown is that of the filters kept, not of the filters in the file.
  QString human = QStringLiteral("%1: %2 filter(s) onto channel %3, cookbook biquads at %4 Hz\n")
                      .arg(path).arg(filters.size()).arg(o.eqChannel).arg(rate);
  for (const RewLeftOut& l : leftOut) {
    leftJson.append(QJsonObject{{QStringLiteral("line"), l.line},
                                {QStringLiteral("number"), l.number},
                                {QStringLiteral("type"), QString::fromStdString(l.type)},
                                {QStringLiteral("reason"), QString::fromStdString(l.reason)}});
    human += QStringLiteral("left out: line %1, filter %2 %3: %4\n")
                 .arg(l.line).arg(l.number)
                 .arg(QString::fromStdString(l.type), QString::fromStdString(l.reason));
  }
  for (int b = 0; b < kBandsPerChannel; ++b) {
    QJsonObject band{{QStringLiteral("band"), b + 1},
                     {QStringLiteral("nearest"), BandJson(nearest[b])},
                     {QStringLiteral("fitted"), BandJson(fitted[b])}};
    human += QStringLiteral("band %1: ").arg(b + 1);
    if (b < fit.used) {
      band.insert(QStringLiteral("filter"), FilterJson(filters[b]));
      human += QStringLiteral("REW %1\n").arg(FilterText(filters[b]));
    } else {
      human += QStringLiteral("no filter: flat\n");
    }
    if (before) {
      band.insert(QStringLiteral("before"), BandJson((*before)[b]));
      human += QStringLiteral("  before  %1\n").arg(BandText((*before)[b]));
    }
    human += QStringLiteral("  nearest %1\n  fitted  %2\n").arg(BandText(nearest[b]), BandText(fitted[b]));
    bandsJson.append(band);
  }
  // The figures are those FitToTables computed; the 20 Hz - 20 kHz span in this text is fixed
  // here, not taken from the fit.
  human += QStringLiteral("largest difference from REW's curve, 20 Hz - 20 kHz: nearest entries %1 dB, fitted %2 dB\n"
                          "RMS difference: nearest entries %3 dB, fitted %4 dB")
               .arg(fit.nearestFigures.maxDb, 0, 'f', 2).arg(fit.fittedFigures.maxDb, 0, 'f', 2)
               .arg(fit.nearestFigures.rmsDb, 0, 'f', 2).arg(fit.fittedFigures.rmsDb, 0, 'f', 2);
  if (write)
    human += result == kExitDone ? QStringLiteral("\nunit %1: written").arg(o.id)
                                 : QStringLiteral("\nunit %1: not written").arg(o.id);
  else if (!o.eqGroupFile.isEmpty())
    human += QStringLiteral("\n%1: not changed (the group file is only read)").arg(o.eqGroupFile);
  else
    human += QStringLiteral("\nnothing written");

  QJsonObject json{{QStringLiteral("file"), path},
                   {QStringLiteral("channel"), o.eqChannel},
                   {QStringLiteral("rateHz"), rate},
                   {QStringLiteral("filters"), filtersJson},
                   {QStringLiteral("leftOut"), leftJson},
                   {QStringLiteral("bands"), bandsJson},
                   {QStringLiteral("nearest"), FiguresJson(fit.nearestFigures)},
                   {QStringLiteral("fitted"), FiguresJson(fit.fittedFigures)},
                   {QStringLiteral("written"), write && result == kExitDone}};
  // The id and groupFile keys appear only when their options were given.
  if (o.id != 0) json.insert(QStringLiteral("id"), o.id);
  if (!o.eqGroupFile.isEmpty()) json.insert(QStringLiteral("groupFile"), o.eqGroupFile);
  t.Out().Result(json, human);
  // The exit code is kExitDone unless WriteBands ran and failed.
  return result;
}

}  // namespace k7310
