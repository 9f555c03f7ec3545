// The English edition's texts.
#include <string>

#include "texts/editions.h"

namespace k7310 {
namespace {

// Fills the table field by field and leaves Traits untouched, so the English edition runs on
// EditionTraits' defaults: "About BTL" exists, the last-group label shows, and ScriptFont and
// QtLanguage stay empty, so no Qt translation is loaded. A field never assigned stays an empty
// string, and the text table test reports it unless its entry may be empty.
UiTexts MakeEnglish() {
  UiTexts t;
  t.MainCaption = "K_7310 V1.2.7_H";
  t.VersionMessage = "API for Version K_7310 V1.2.7H";
  t.DisconnectedCaption = "Wanrnning";
  t.DisconnectedLabel = "Connection has been disconnedted!!";
  t.DisconnectedButton = "OK";
  t.BtlFormCaption = "BTL Mode";

  t.N112 = "File";
  t.N10 = "Exit";
  t.N6 = "Help";
  t.EditMenu = "Edit";
  t.UndoItem = "Undo";
  t.RedoItem = "Redo";
  t.HistoryItem = "History...";
  t.HistoryTitle = "History";
  // The 27 words keep the order the header lists, since a step's name is made of them in that
  // order. A braced list shorter than the array leaves its last slots empty, and a longer one does
  // not compile.
  t.HistoryWords = {"gain", "mute", "on", "off", "polarity", "normal", "inverted", "delay", "volume", "recoup",
                    "threshold", "attack", "release", "limiter", "EQ band", "frequency", "Q", "type", "high-pass",
                    "low-pass", "BTL mode", "temperature threshold", "Recall group", "Load group to unit",
                    "Initial data", "0 dB", "Store group"};
  // One sentence for each reason the history ends, in the header's order: a connect, the link
  // closed, a differing group, a new ID, an unfinished group load.
  t.HistoryEnds = {"The history ended: a new connection (its steps belong to the unit before).",
                   "The history ended: the link was closed.",
                   "The history ended: the unit sent a group that differs from what was shown.",
                   "The history ended: the unit took a new ID, which cannot be undone.",
                   "The history ended: a group load did not finish, the unit's group is unknown."};
  // %1 takes the step's name and %2 the reason; dropping either placeholder drops that value from
  // the message.
  t.UndoFailed = "Not undone, the step stays: %1 (%2)";
  t.RedoFailed = "Not redone, the step stays: %1 (%2)";
  t.N9 = "Version";
  // With HasBtl1 at its default true, TextEntries marks BTL1 as a text that may not be empty, so
  // it must be filled here.
  t.BTL1 = "About BTL";
  // These items are never visible and carry the same text in both editions. They are filled anyway
  // so that no entry of the table is empty.
  t.N1 = "设备";
  t.N2 = "从PC文件中下发一个组到设备";
  t.N111 = "从PC文件中下发20组到设备中";
  t.N3 = "保存设备当前用户数据到电脑";
  t.N201 = "把设备的20组保存到电脑";
  t.N4 = "退出";
  t.N5 = "设备连接";
  t.N7 = "连接";
  t.N12 = "设备号";
  t.N8 = "断开";
  t.N15 = "保存和调用";
  t.N16 = "保存和调用";
  t.N11 = "搜索可用设备";
  t.ID1 = "搜索可用设备";
  t.N14 = "查看搜索结果";

  t.ComLabel = "COM :     ";
  t.RzLabel10 = "Device ID:";
  t.Button3Design = "Disconnect";
  t.Button3Connected = "Connect";
  t.RzButton8 = "Broadcast\nMode";
  t.RzLabel11 = "Set device id :";
  t.RzEdit2 = "1";
  t.Button1 = "OK";
  t.RzLabel7 = "Load： ";
  t.RzLabel75 = "Save:";
  t.RzButton9 = "Load";
  t.RzButton10 = "Save";
  t.RzLabel14 = "The last load group:    ";
  t.GroupPrefixes = {"Usr0:", "Usr1:", "Usr2:", "Usr3:", "Pre4:", "Pre5:", "Pre6:", "Pre7:"};
  t.LastGroupUsr = "The last load group:Usr";
  t.LastGroupPre = "The last load group:Pre";
  // The range and the length these texts state are what the user is told of the group name's rule,
  // so they change together with that rule.
  t.NameCharacterRefused = "A group name takes the characters space to ~ only.";
  t.NameTooLong = "A group name takes at most 19 characters.";
  t.NameUnreadable = "The name holds bytes no character stands for: type it anew, or leave it as it was.";

  t.Button8 = "search device id";
  t.Button9 = "search result";
  t.Button6 = "save one group to PC";
  t.Button7 = "load one group to DV";
  t.Button4 = "save 8-group to PC";
  t.Button5 = "load 8-group to DV";
  t.RzLabel28 = "Temp:";
  t.RzLabel29 = "10 °C";
  // TempHighest and TempLowest are the open-ended ends of the temperature steps. The steps between
  // show their degrees followed by TempUnit, whose leading space separates number and unit, as
  // DbUnit does after the attenuation.
  t.TempHighest = ">=70 °C";
  t.TempLowest = "<=10 °C";
  t.TempUnit = " °C";
  t.DbUnit = " dB";
  t.RzLabel31 = "Attenuation dB :";
  t.RzLabel32 = "0 dB";

  t.RzLabel13 = " Main ";
  t.RzLabel1 = " High ";
  t.RzLabel24 = " Mid   ";
  t.RzLabel25 = " Low ";
  t.RzLabel8 = "Volume";
  t.EqButton = "EQ/HPF/LPF";
  t.LimiterButton = "Limiter";
  t.DelayButton = "Delay";
  t.GainButton = "Gain";
  t.MuteButton = "Mute";
  t.PolarityPlus = "+";
  t.PolarityMinus = "-";
  t.RzButton98 = "recoup";
  t.RzButton4 = "Main EQ";
  t.RzButton5 = "Main delay";
  t.RzButton7 = "BTL Mode";
  t.RzButton7Hint = "可在帮助里查看成BTL图例";
  t.RzButton11 = "Temp set";
  t.VolumeMute = "Mute";
  t.Label1 = "Mute";

  // StatusConnected is followed by the port name, so its trailing space keeps the two apart.
  t.StatusDesign = "Disconnect";
  t.StatusConnected = "  Connect ";
  t.StatusDisconnected = "  Disconnect";
  t.LinkBusy = "  Busy: another action holds the link. Nothing was done; try again when it has ended.";

  // Titles by ChannelIndex: 0 High, 1 Mid, 2 Low, 3 Main. The Main output has no limiter and no
  // gain panel, so index 3 of LimiterTitle and GainTitle stays empty; the entry list allows this
  // because their TITLES key names 3 as absent.
  t.EqTitle = {"High--EQ", "Mid--EQ", "Low--EQ", "Main--EQ"};
  t.CrossoverTitle = {"High--H/LPF", "Mid--H/LPF", "Low--H/LPF", "Main--H/LPF"};
  t.LimiterTitle = {"High--Limiter", "Mid--Limiter", "Low--Limiter", ""};
  t.DelayTitle = {"High--Delay", "Mid--Delay", "Low--Delay", "Mian--Delay"};
  t.GainTitle = {"High--Gain", "Mid--Gain", "Low--Gain", ""};
  t.PanelTitleDesign = "Output 1";
  t.RzLabel18 = "Output 1";
  t.RzLabel19 = "Output 1--EQ";

  t.RzLabel89 = "  Frequency ";
  t.RzLabel90 = "   Q Value   ";
  t.RzLabel91 = "       Gain     ";
  t.RzLabel92 = "     Type     ";
  t.RzLabel95 = "HPF";
  t.RzLabel96 = "LPF";
  t.BandNumbers = {" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 "};
  t.RzButton97 = "0 dB";
  t.EqTypes = {"PEQ", "LS", "HS"};
  // The nine crossover types run through the slopes 12, 18 and 24 dB, each with the same three
  // filter shapes in the same order.
  t.CrossoverTypes = {"12db-Bworth", "12db-LR", "12db-Bessel", "18db-Bworth", "18db-LR",
                      "18db-Bessel", "24db-Bworth", "24db-LR", "24db-Bessel"};

  t.RzLabel15 = "Threshold";
  t.RzLabel16 = "Attack";
  t.RzLabel17 = "Ration";
  t.RzLabel21 = "Release";
  // Builds the 20 threshold items from -19dBu up to 0dBu: i = 0 gives "-19dBu" and i = 19 gives
  // "0dBu". std::to_string supplies the minus sign, and no space goes before the unit.
  for (int i = 0; i < 20; ++i) t.Thresholds[i] = std::to_string(i - 19) + "dBu";
  t.Attacks = {"0.5 ms", "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms"};
  t.Releases = {"90ms", "200ms", "500ms", "700ms", "1200ms", "2000ms", "5000ms"};
  t.Ratios = {"0.5 ms/dB", "1 ms/dB", "2 ms/dB", "5 ms/dB", "10 ms/dB", "20 ms/dB", "50 ms/dB"};

  t.RzLabel9 = "Checking available device ID                       ";
  t.Button2 = "Cancel";
  t.RzLabel6 = "search result:none     ";
  t.SearchResultNone = "search result :none     ";
  t.SearchResultFound = "search result :     ";
  t.SearchEntryPort = "COM";
  t.SearchEntryDevice = "--Device ID";
  t.SearchEntryEnd = " , ";

  t.RzLabel46 = "Please wait,doing data exchange.                         ";

  t.RzLabel33 = "temperature set ";
  t.RzLabel34 = "temperature set ";
  // Item 0 is the open-ended top ">=70 °C". Items 1..30 step down by 2 degrees from 70: i = 1
  // gives "68 °C" and i = 30 gives "10 °C". Item t stands for TempThreshold t, so this order is
  // the order of the thresholds.
  t.TempThresholds[0] = ">=70 °C";
  for (int i = 1; i < 31; ++i) t.TempThresholds[i] = std::to_string(70 - 2 * i) + " °C";

  t.BtlBoxTitle = "   BTL    ";
  t.BtlButtons = {"No BTL", "Low-Mid BTL", "High-Mid BTL", "High-Mid BTL-One Ch Mode"};

  t.RzLabel22 = "The initial data load mode:                      ";
  t.RzLabel26 = "1.";
  t.RzLabel23 = "Specify one device ID for initial data:                         ";
  t.RzEdit3 = "1";
  t.Button10 = "OK";
  t.RzLabel27 = "2.";
  t.Button11 = "From the computer into a group as the initial data";

  // NoPort and PortGone share one text but stay two keys: one is shown when no port opens at
  // connect, the other when the open port goes away, so either can change alone.
  t.NoPort = "No port.";
  t.PortGone = "No port.";
  t.PleaseDisconnect = "Please disconnect.";
  t.BadDeviceId = "Please input 1~255 number.";
  t.BtlQuestion = "Want to set BTL mode?";
  t.NoticeTitle = "Notice";
  t.BroadcastQuestion =
      "In broadcast mode must put all equipment unified data, otherwise cannot broadcast mode.";
  t.LoadPresetQuestion = "Loading a Preset will replace the active\r\nPreset.Do you want to proceed?";
  t.SavedMessage = "Successfully save.";
  t.FileDamaged = "File damaged.";
  // The new ID follows directly, so the trailing space separates it: ID 5 gives "DeviceID change
  // to 5".
  t.DeviceIdChanged = "DeviceID change to ";
  t.UsbNoBroadcast = "USB MODE.Can not enter brocast mode.";
  t.BroadcastOpened = "The broadcast mode has been opened.";
  t.BroadcastNoTempThreshold =
      "The temperature threshold is not sent in broadcast mode.\nSet it on each device by its own ID.";
  t.BroadcastOff = "The broadcast mode is off.";
  t.SourceNoResponse = "The device ID no response, please try again or check the ID is correct.";
  t.FileWriteFailed = "The file %1 could not be written: %2.\nAny file of that name was left as it was.";
  t.FileReadFailed = "The file %1 could not be read: %2.";
  t.FileOpenItem = "Open...";
  t.FileSaveItem = "Save";
  t.FileSaveAsItem = "Save As...";
  t.FileCloseItem = "Close file";
  t.FileSendItem = "Send to unit...";
  t.FileTitle = "%1 - file, not a unit";
  t.FileGroupName = "%1, group %2";
  t.StatusFile = "  File, not a unit: %1";
  t.UnsavedTitle = "Unsaved changes";
  t.UnsavedText = "%1 has changes that are not saved.";
  t.ChooseGroupTitle = "Open a group";
  t.ChooseGroupLabel = "%1 holds all 20 groups. Open which one?";
  t.ChooseGroupItem = "Group %1";
  t.FileNeedsNoUnit = "A file is opened with no unit: disconnect first.";
  t.SendTitle = "Send to unit";
  t.SendLabel = "Send %1 into:";
  t.SendActive = "The active group";
  t.SendStored = "Stored group %1";
  t.SendNeedsUnit = "Connect to a unit first: a file is sent to a connected unit.";
  // The expected counts are written into these strings as plain digits, not placeholders, so only
  // the values found in the file vary.
  t.DamagedLineCount = "File damaged: %1 lines, an all-groups file has 20.";
  t.DamagedLength = "File damaged: line %1 has %2 characters, a group has 664.";
  t.DamagedJoinedLength = "File damaged: it holds %1 characters, a group has 664.";
  t.DamagedNotHex = "File damaged: line %1, character %2 is no hexadecimal digit.";
  t.DamagedChecksum = "File damaged: line %1 carries the checksum %2, its bytes give %3.";
  t.UploadStoppedAt =
      "The upload stopped at group %1: it could not be sent.\nThe groups before it were written, the others were not.";
  t.UploadFailed = "The group could not be sent to the unit.";
  t.CompareTitle = "Compare with the unit";
  t.CompareActiveIntro = "Sending this file into the active group changes:";
  t.CompareStoredIntro = "Sending this file into stored group %1 changes:";
  t.CompareAllIntro = "Sending this file into the 20 stored groups changes:";
  t.CompareNoChange = "The unit already holds what this file holds.";
  t.CompareSummary = "Identical groups: %1. Differing groups: %2.";
  t.CompareSkipIdentical = "Skip identical groups";
  t.CompareSend = "Send";
  t.CompareCancel = "Cancel";
  t.CompareReadFailed = "What the unit holds could not be read: nothing was sent.";
  t.CompareNothingSent = "Every group is identical: nothing was sent.";
  t.ReadBackVerified = "Read back: verified, the unit holds what was sent.";
  t.ReadBackDiffers = "Read back: the unit does not hold what was sent:\n%1";
  t.ReadBackFailed = "Read back: the unit did not answer; what it holds is not verified.";

  t.GroupFileName = "K_6120";
  t.GroupFileFilter = "K_6120文档";
  t.AllGroupsFileName = "QK_6120";
  t.AllGroupsFileFilter = "QK_6120文档";

  // The hidden USB label's texts are kept in Chinese script in this edition as well.
  t.LblUsbHid = "接到回复数据时显示已连上";
  t.UsbArrived = "已接上设备.";
  t.UsbRemoved = "已移除设备.";
  // %1 is the device path. The blank lines set the explanation, the udevadm command that reloads
  // and re-applies the rules, and the last step apart from each other.
  t.UsbNoPermission =
      "The K_7310 is plugged in on USB, but this user may not open it (%1).\n\n"
      "The rule file 60-k7310.rules gives access: the program's package installs it into /usr/lib/udev/rules.d; "
      "without the package, copy it into /etc/udev/rules.d. Then reload the rules with\n\n"
      "    sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"
      "and plug the unit in again.";

  // The three open failures share one shape: %1 the device path, %2 the system's text with the
  // error number in brackets, then what the user should do.
  t.UsbOpenBusy =
      "The K_7310 is plugged in on USB, but another program holds it (%1: %2).\n\n"
      "Close the other program, then plug the unit in again.";
  t.UsbOpenGone =
      "The K_7310 on USB went away while it was being opened (%1: %2).\n\n"
      "Check the cable and plug the unit in again.";
  t.UsbOpenFailed =
      "The K_7310 is plugged in on USB, but it could not be opened (%1: %2).\n\n"
      "Plug the unit in again; if this message comes back, try another USB port.";

  // %1 takes the program's name. The text ends with a newline, so it can be printed as it stands.
  t.CommandLineHelp =
      "Usage: %1 [OPTION]... [SERIAL-DEVICE]...\n"
      "The control program of the K_7310 loudspeaker processor.\n"
      "Every SERIAL-DEVICE (for example a simulator's pseudo-terminal) joins the port list.\n"
      "\n"
      "  --connect             connect by itself once the start-up sweep has ended\n"
      "  --id N                the device ID (1..255) to pick before connecting\n"
      "  --eq-demo             shape the High output's EQ and open its panel\n"
      "  --recall-demo         load the group chosen in the group list (answering its question)\n"
      "  --broadcast-demo      connect in broadcast mode (answering its questions): the initial-data box\n"
      "  --press NAME          press the window's button NAME (its designer name, e.g. RzButton51: the Mid\n"
      "                        output's Gain; answering its questions) before the picture; repeatable\n"
      "  --screenshot PATH     save a picture of the window (PNG), connected with --connect\n"
      "  --quit-after-screenshot  end once the picture is saved\n"
      "  --quit-after MS       end after MS milliseconds\n"
      "  --report-first-paint  print the time of the first paint\n"
      "  --version             print the version and exit\n"
      "  --help                print this help and exit\n";

  // Group names are 8-bit text in the Western code page of the English edition's systems.
  t.GroupNameCodePage = "windows-1252";
  return t;
}

}  // namespace

// The table is a function-local static, built by MakeEnglish on the first call with C++11's
// thread-safe initialization. Every call returns a reference to that same object, valid until the
// program ends; Texts() in edition_en.cpp forwards here.
const UiTexts& EnglishTexts() {
  static const UiTexts table = MakeEnglish();
  return table;
}

}  // namespace k7310
