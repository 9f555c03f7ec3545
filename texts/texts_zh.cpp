// The Chinese edition's texts.
#include <string>

#include "texts/editions.h"

namespace k7310 {
namespace {

// Builds the Chinese edition's table in one pass. It sets the layout traits first, then every
// caption, list and message, and returns the filled UiTexts by value. ChineseTexts is its only
// caller here.
UiTexts MakeChinese() {
  UiTexts t;
  // The Chinese edition's window and its two file loads.
  EditionTraits& e = t.Traits;
  e.HasBtl1 = false;
  e.ShowsLastGroup = false;
  e.HidesBtlBoxAtConnect = true;
  e.Button7RestsPollBeforeDialog = true;
  e.Button5RestsPollBeforeDialog = true;
  // The client-area height for this edition's layout is 828 pixels.
  e.DesignClientHeight = 828;
  e.CentresEqHeadings = true;
  e.SaveRowDrop = 6;
  e.LastGroupX = 44;
  e.LastGroupY = 60;
  // fonts-wqy-microhei: a hei (sans-serif) face of about 5 MB whose ideographs fit the 11-pixel layout.
  e.ScriptFont = "WenQuanYi Micro Hei";
  // Qt's standard buttons and file dialogs in Simplified Chinese, as the system's own dialogs were for its users.
  e.QtLanguage = "zh_CN";

  t.MainCaption = "K_7310 V1.2.3_H";
  t.VersionMessage = "API for Version K_7310 V1.2.3H";
  t.DisconnectedCaption = "报告";
  t.DisconnectedLabel = "请注意：连接已断开！";
  t.DisconnectedButton = "确认";
  t.BtlFormCaption = "BTL Mode";

  t.N112 = "文件";
  t.N10 = "退出";
  t.N6 = "帮助";
  t.EditMenu = "编辑";
  t.UndoItem = "撤销";
  t.RedoItem = "重做";
  t.HistoryItem = "历史记录...";
  t.HistoryTitle = "历史记录";
  // Holds 27 short words in Chinese, with "Q" and "0 dB" kept as they are. Their position in the
  // list follows the order of the names it is set against.
  t.HistoryWords = {"增益", "静音", "开", "关", "极性", "正相", "反相", "延时", "音量", "低音增强",
                    "阈值", "启动时间", "释放时间", "限幅器", "EQ频段", "频率", "Q", "类型", "高通",
                    "低通", "BTL模式", "温度阈值", "调用组", "下发组到设备", "初始数据", "0 dB", "保存组"};
  // Holds five messages, one for each way the history can be cut off: a new connection, a dropped
  // link, a group that differs from the one shown, a changed device ID, or an unfinished group
  // load.
  t.HistoryEnds = {"历史记录已结束：新的连接（其步骤属于之前的设备）。", "历史记录已结束：连接已断开。",
                   "历史记录已结束：设备发来的组与显示的不同。", "历史记录已结束：设备已换了新ID，无法撤销。",
                   "历史记录已结束：组的加载没有完成，设备中的组未知。"};
  // %1 and %2 are placeholders that the caller fills when it formats the message. This one and
  // RedoFailed use the same pair.
  t.UndoFailed = "未能撤销，该步骤保留：%1（%2）";
  t.RedoFailed = "未能重做，该步骤保留：%1（%2）";
  t.N9 = "版本";
  t.BTL1 = "";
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
  t.RzLabel10 = "设备ID:";
  t.Button3Design = "连接";
  t.Button3Connected = "断开";
  t.RzButton8 = "广播模式";
  t.RzLabel11 = "设置设备ID";
  t.RzEdit2 = "1";
  t.Button1 = "确定";
  t.RzLabel7 = "调出：";
  t.RzLabel75 = "保存：";
  t.RzButton9 = "调出";
  t.RzButton10 = "保存";
  t.RzLabel14 = "The last load group:    ";
  // Holds eight prefixes: four user groups (Usr0 to Usr3) followed by four presets (Pre4 to Pre7).
  t.GroupPrefixes = {"Usr0:", "Usr1:", "Usr2:", "Usr3:", "Pre4:", "Pre5:", "Pre6:", "Pre7:"};
  t.LastGroupUsr = "The last load group:Usr";
  t.LastGroupPre = "The last load group:Pre";
  // These three messages state the name rules for this edition. The 19-byte limit counts GBK
  // bytes, so a Chinese character costs two bytes and a name of nine characters already uses 18.
  t.NameCharacterRefused = "组名只能使用空格至~的ASCII字符和GBK字符。";
  t.NameTooLong = "组名最多19个字节（一个汉字占2个字节）。";
  t.NameUnreadable = "组名中有无法识别的字节：请重新输入，或保持原名不变。";

  t.Button8 = "搜索设备ID";
  t.Button9 = "搜索结果";
  t.Button6 = "保存当前数据到电脑";
  t.Button7 = "从电脑调出预设";
  t.Button4 = "保存所有预设到电脑";
  t.Button5 = "从电脑调出所有预设";
  t.RzLabel28 = "温度：";
  // This starting text is the same as TempLowest's number, 10 °C, but without the "<=" mark.
  t.RzLabel29 = "10 °C";
  t.TempHighest = ">=70 °C";
  t.TempLowest = "<=10 °C";
  t.TempUnit = " °C";
  t.DbUnit = " dB";
  t.RzLabel31 = "衰减 dB:";
  t.RzLabel32 = "0 dB";

  t.RzLabel13 = "主通道";
  t.RzLabel1 = "高音";
  t.RzLabel24 = "中音";
  t.RzLabel25 = "低音";
  t.RzLabel8 = "主音量";
  t.EqButton = "均衡/高低通";
  t.LimiterButton = "压限";
  t.DelayButton = "延时";
  t.GainButton = "增益";
  t.MuteButton = "静音";
  t.PolarityPlus = "+";
  t.PolarityMinus = "-";
  t.RzButton98 = "低音增强";
  t.RzButton4 = "主均衡";
  t.RzButton5 = "主延时";
  t.RzButton7 = "BTL模式";
  t.RzButton7Hint = "可在帮助里查看成BTL图例";
  t.RzButton11 = "温度设置";
  t.VolumeMute = "Mute";
  t.Label1 = "Mute";

  t.StatusDesign = "已断开";
  t.StatusConnected = "  已连接 ";
  t.StatusDisconnected = "  已断开";
  t.LinkBusy = "  忙：另一项操作正在占用连接，本次操作未执行；请在它结束后再试。";

  // Each title list has four entries, ordered treble, mid, bass, then the main channel. The
  // limiter and gain lists leave the fourth entry empty.
  t.EqTitle = {"高音--均衡", "中音--均衡", "低音--均衡", "主通道--均衡"};
  t.CrossoverTitle = {"高音--高低通", "中音--高低通", "低音--高低通", "主通道--高低通"};
  t.LimiterTitle = {"高音--压限器", "中音--压限器", "低音--压限器", ""};
  t.DelayTitle = {"高音--延时", "中音--延时", "低音--延时", "Mian--Delay"};
  t.GainTitle = {"高音--增益", "中音--增益", "低音--增益", ""};
  t.PanelTitleDesign = "Output 1";
  t.RzLabel18 = "高音";
  t.RzLabel19 = "高音--EQ";

  t.RzLabel89 = "频率";
  t.RzLabel90 = "Q值";
  t.RzLabel91 = "增益";
  t.RzLabel92 = "类型";
  t.RzLabel95 = "高通";
  t.RzLabel96 = "低通";
  // Holds six band labels, each with one space on either side of the digit.
  t.BandNumbers = {" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 "};
  t.RzButton97 = "0 dB";
  t.EqTypes = {"PEQ", "LS", "HS"};
  // Holds nine crossover types: each of the 12, 18 and 24 dB slopes in the Butterworth,
  // Linkwitz-Riley and Bessel forms, in that order.
  t.CrossoverTypes = {"12db-Bworth", "12db-LR", "12db-Bessel", "18db-Bworth", "18db-LR",
                      "18db-Bessel", "24db-Bworth", "24db-LR", "24db-Bessel"};

  t.RzLabel15 = "阀值";
  t.RzLabel16 = "启动时间";
  t.RzLabel17 = "比率";
  t.RzLabel21 = "释放时间";
  // Produces 20 entries, one dBu apart, from i - 19. For example, i = 0 gives "-19dBu", i = 10
  // gives "-9dBu" and i = 19 gives "0dBu".
  for (int i = 0; i < 20; ++i) t.Thresholds[i] = std::to_string(i - 19) + "dBu";
  // The attack, release and ratio lists each hold seven entries.
  t.Attacks = {"0.5 ms", "1 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms"};
  t.Releases = {"90ms", "200ms", "500ms", "700ms", "1200ms", "2000ms", "5000ms"};
  t.Ratios = {"0.5 ms/dB", "1 ms/dB", "2 ms/dB", "5 ms/dB", "10 ms/dB", "20 ms/dB", "50 ms/dB"};

  t.RzLabel9 = "正在搜索可用设备ID";
  t.Button2 = "取消";
  t.RzLabel6 = "搜索结果：空     ";
  t.SearchResultNone = "search result :none     ";
  t.SearchResultFound = "search result :     ";
  t.SearchEntryPort = "COM";
  t.SearchEntryDevice = "--Device ID";
  t.SearchEntryEnd = " , ";

  t.RzLabel46 = "请等待，数据正在交互中....";

  t.RzLabel33 = "温度设置";
  t.RzLabel34 = "温度设置：";
  t.TempThresholds[0] = ">=70 °C";
  // Entry 0 is set by hand to ">=70 °C". The loop fills the other 30 entries in 2-degree steps
  // from 70 - 2*i: i = 1 gives "68 °C" and i = 30 gives "10 °C".
  for (int i = 1; i < 31; ++i) t.TempThresholds[i] = std::to_string(70 - 2 * i) + " °C";

  t.BtlBoxTitle = "   BTL    ";
  // Holds four BTL choices: none, bass-mid, treble-mid, and a one-channel form of treble-mid.
  t.BtlButtons = {"无BTL", "低音-中音 BTL", "高音-中音 BTL", "高音-中音 BTL -一通道版本"};

  t.RzLabel22 = "The initial data load mode:                      ";
  t.RzLabel26 = "1.";
  t.RzLabel23 = "Specify one device ID for initial data:                         ";
  t.RzEdit3 = "1";
  t.Button10 = "OK";
  t.RzLabel27 = "2.";
  t.Button11 = "From the computer into a group as the initial data";

  t.NoPort = "无端口";
  t.PortGone = "No port.";
  t.PleaseDisconnect = "请断开。";
  t.BadDeviceId = "请输入1~255.";
  t.BtlQuestion = "确认进入BTL设备?";
  t.NoticeTitle = "Notice";
  t.BroadcastQuestion =
      "In broadcast mode must put all equipment unified data, otherwise cannot broadcast mode.";
  t.LoadPresetQuestion = "Loading a Preset will replace the active\r\nPreset.Do you want to proceed?";
  t.SavedMessage = "Successfully save.";
  t.FileDamaged = "File damaged.";
  t.DeviceIdChanged = "DeviceID change to ";
  t.UsbNoBroadcast = "USB MODE.Can not enter brocast mode.";
  t.BroadcastOpened = "The broadcast mode has been opened.";
  t.BroadcastNoTempThreshold = "广播模式下不发送温度阈值。\n请按各设备自己的ID逐台设置。";
  t.BroadcastOff = "The broadcast mode is off.";
  t.SourceNoResponse = "The device ID no response, please try again or check the ID is correct.";
  t.FileWriteFailed = "文件 %1 无法写入：%2。\n同名的原有文件保持原样。";
  t.FileReadFailed = "文件 %1 无法读取：%2。";
  t.FileOpenItem = "打开...";
  t.FileSaveItem = "保存";
  t.FileSaveAsItem = "另存为...";
  t.FileCloseItem = "关闭文件";
  t.FileSendItem = "发送到设备...";
  t.FileTitle = "%1 - 文件，非设备";
  t.FileGroupName = "%1，第 %2 组";
  t.StatusFile = "  文件，非设备：%1";
  t.UnsavedTitle = "未保存的修改";
  t.UnsavedText = "%1 有尚未保存的修改。";
  t.ChooseGroupTitle = "打开一组";
  t.ChooseGroupLabel = "%1 含全部 20 组。打开哪一组？";
  t.ChooseGroupItem = "第 %1 组";
  t.FileNeedsNoUnit = "文件在无设备时打开：请先断开连接。";
  t.SendTitle = "发送到设备";
  t.SendLabel = "将 %1 发送到：";
  t.SendActive = "当前组";
  t.SendStored = "存储组 %1";
  t.SendNeedsUnit = "请先连接设备：文件发送到已连接的设备。";
  // The damaged-file messages give the size rules for a file: 20 lines for a file of all groups,
  // and 664 characters for each group. %1, %2 and %3 are the line, the character or count, and the
  // expected value.
  t.DamagedLineCount = "文件已损坏：共 %1 行，全部组文件应为 20 行。";
  t.DamagedLength = "文件已损坏：第 %1 行有 %2 个字符，一个组应为 664 个。";
  t.DamagedJoinedLength = "文件已损坏：共有 %1 个字符，一个组应为 664 个。";
  t.DamagedNotHex = "文件已损坏：第 %1 行第 %2 个字符不是十六进制数字。";
  t.DamagedChecksum = "文件已损坏：第 %1 行的校验和为 %2，按其字节计算应为 %3。";
  t.UploadStoppedAt = "上传在第 %1 组停止：该组无法发送。\n此前的组已写入，其余的组未写入。";
  t.UploadFailed = "无法将该组发送到设备。";
  t.CompareTitle = "与设备比较";
  t.CompareActiveIntro = "将此文件发送到当前组将改变：";
  t.CompareStoredIntro = "将此文件发送到存储组 %1 将改变：";
  t.CompareAllIntro = "将此文件发送到 20 个存储组将改变：";
  t.CompareNoChange = "设备中已是此文件的内容。";
  t.CompareSummary = "相同的组：%1。不同的组：%2。";
  t.CompareSkipIdentical = "跳过相同的组";
  t.CompareSend = "发送";
  t.CompareCancel = "取消";
  t.CompareReadFailed = "无法读取设备中的内容：未发送任何数据。";
  t.CompareNothingSent = "所有组均相同：未发送任何数据。";
  t.ReadBackVerified = "回读：已验证，设备中的内容与发送的相同。";
  t.ReadBackDiffers = "回读：设备中的内容与发送的不同：\n%1";
  t.ReadBackFailed = "回读：设备未应答，未能验证其内容。";

  t.GroupFileName = "K_6120";
  t.GroupFileFilter = "K_6120文档";
  t.AllGroupsFileName = "QK_6120";
  t.AllGroupsFileFilter = "QK_6120文档";

  t.LblUsbHid = "接到回复数据时显示已连上";
  t.UsbArrived = "已接上设备.";
  t.UsbRemoved = "已移除设备.";
  // The adjacent string literals join into one message. %1 is filled by the caller.
  t.UsbNoPermission =
      "K_7310 已通过 USB 接上，但当前用户无权打开它（%1）。\n\n"
      "规则文件 60-k7310.rules 给予访问权限：本程序的安装包把它装到 /usr/lib/udev/rules.d；"
      "未装安装包时，请把它复制到 /etc/udev/rules.d。然后用\n\n"
      "    sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"
      "重新载入规则，并重新插上设备。";

  // Here %1 and %2 take two values from the caller. UsbOpenGone and UsbOpenFailed use the same
  // pair.
  t.UsbOpenBusy =
      "K_7310 已通过 USB 接上，但被另一个程序占用（%1：%2）。\n\n"
      "请关闭那个程序，然后重新插上设备。";
  t.UsbOpenGone =
      "USB 上的 K_7310 在打开时断开了（%1：%2）。\n\n"
      "请检查连接线，然后重新插上设备。";
  t.UsbOpenFailed =
      "K_7310 已通过 USB 接上，但无法打开（%1：%2）。\n\n"
      "请重新插上设备；如果再次出现此消息，请换一个 USB 接口。";

  // Holds the whole help text as one string built from joined literals. Only the usage line
  // carries a placeholder, %1.
  t.CommandLineHelp =
      "用法：%1 [选项]... [串口设备]...\n"
      "K_7310 扬声器处理器的控制程序。\n"
      "每个串口设备（例如模拟器的伪终端）都加入端口列表。\n"
      "\n"
      "  --connect             启动时的端口扫描结束后自动连接\n"
      "  --id N                连接前选定的设备ID（1..255）\n"
      "  --eq-demo             调整高音输出的均衡并打开其面板\n"
      "  --recall-demo         调出组列表中选定的组（自动回答提问）\n"
      "  --broadcast-demo      以广播模式连接（自动回答提问）：显示初始数据框\n"
      "  --press NAME          拍图前按下窗口中名为 NAME 的按钮（设计名，例如 RzButton51：中音输出的\n"
      "                        增益；自动回答提问）；可重复\n"
      "  --screenshot PATH     保存窗口的图片（PNG），与 --connect 一起用时为连接后的窗口\n"
      "  --quit-after-screenshot  保存图片后退出\n"
      "  --quit-after MS       MS 毫秒后退出\n"
      "  --report-first-paint  打印第一次绘制窗口的时间\n"
      "  --version             打印版本后退出\n"
      "  --help                打印本帮助后退出\n";

  // Group names are 8-bit text in the Simplified Chinese code page (936) of the Chinese edition's systems.
  t.GroupNameCodePage = "GBK";
  // Returns the table by value, so each call builds a fresh, independent table.
  return t;
}

}  // namespace

// The function-local static is built by MakeChinese on the first call only. C++ runs that first
// initialization once, even when several threads call at the same time. Every caller then gets a
// reference to the same const table, which lasts until the program ends.
const UiTexts& ChineseTexts() {
  static const UiTexts table = MakeChinese();
  return table;
}

}  // namespace k7310
