// The Chinese edition's window against the simulator: its texts where the window shows them, what it does
// differently (no "About BTL", the hidden last-group label, the BTL box a connect hides, the file loads that rest the
// status poll before their dialog, the layout), its fonts, group names in its code page (GBK) both ways, and Qt's own
// texts in Chinese.
#include "kit/edition_fonts.h"
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGlyphRun>
#include <QMenu>
#include <QMessageBox>
#include <QRawFont>
#include <QStatusBar>
#include <QTextLayout>
#include <QTranslator>

#include "app/qt_translations.h"
#include "presets/group_file.h"
#include "presets/ui/groups_box.h"

namespace k7310::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kNotice = QStringLiteral("Notice");
const QString kLoadQuestion =
    QStringLiteral("Loading a Preset will replace the active\r\nPreset.Do you want to proceed?");
const QString kGroupFilter = U("K_6120文档 (*)");
const QString kAllGroupsFilter = U("QK_6120文档 (*)");
constexpr int kLong = 60000;  // a deadline no healthy run comes near

bool Linked(const Rig& rig) { return rig.form.GroupBox2->Button3->text() == U("断开"); }

bool Contains(const std::vector<std::string>& frames, const std::string& hex) {
  return std::find(frames.begin(), frames.end(), hex) != frames.end();
}

// The 20 bytes of a stored group's name as the simulated unit holds them, as hex.
std::string NameBytes(Sim& sim, int id, int group) {
  return sim.Command(QStringLiteral("name %1 %2").arg(id).arg(group)).section(QLatin1Char(' '), -1).toStdString();
}
// A name's bytes padded to the 20 the unit keeps, as hex.
std::string Padded(const std::string& hex) { return hex + std::string(40 - hex.size(), '0'); }
wire::Raw RawOf(const std::string& hex) {
  wire::Raw raw;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    raw.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return raw;
}

// The faces a font draws a text's glyphs from.
QStringList FacesOf(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList faces;
  for (const QGlyphRun& run : layout.glyphRuns())
    if (!faces.contains(run.rawFont().familyName())) faces << run.rawFont().familyName();
  faces.sort();
  return faces;
}

GroupsBox& Groups(Rig& rig) { return *rig.form.GroupBox2->RzGroupBox4; }

bool WorkingControlsOn(const TForm1& f) {
  return f.GroupBox1->isEnabled() && f.GroupBox2->isEnabled() && f.GroupBox3->isEnabled() &&
         f.GroupBox2->RzGroupBox4->isEnabled() && f.N112->isEnabled() && f.N6->isEnabled();
}
bool AwaitProgressEnd(Rig& rig) {
  return WaitUntil([&] { return !rig.form.RzGroupBox1->isVisible() && WorkingControlsOn(rig.form); }, kLong);
}

bool Polling(const Rig& rig) { return rig.app.backend.Timer(TimerId::Timer1).Enabled(); }
bool PollResting(const Rig& rig) { return !Polling(rig) && !rig.app.backend.Timer(TimerId::intimer).Enabled(); }

// A connected window against unit 1 of the simulator, polling.
struct Connected {
  explicit Connected(const QStringList& simArgs) : sim(simArgs), rig({sim.paths.value(0)}) {
    rig.SkipStartupSweep();
    rig.ConnectAndPoll();
    rig.AwaitPolls(1);
  }
  Sim sim;
  Rig rig;
};

TEST(ChineseEdition, TheWindowItsSearchAndAConnect) {
  App();
  Sim sim({"--ids", "1"});
  const QString port = sim.paths.value(0);
  Rig rig({port});
  TForm1& f = rig.form;
  EXPECT_EQ(f.windowTitle(), QStringLiteral("K_7310 V1.2.3_H"));
  EXPECT_EQ(f.RzGroupBox2->RzLabel6->text(), U("搜索结果：空     "));
  EXPECT_EQ(f.GroupBox2->Button3->text(), U("连接"));
  EXPECT_EQ(f.StatusPanel0->text(), U("已断开"));

  // The Help menu has "Version" and no "About BTL" at all.
  EXPECT_EQ(f.BTL1, nullptr);
  EXPECT_EQ(f.findChild<QAction*>(QStringLiteral("BTL1")), nullptr);
  ASSERT_NE(f.N6->menu(), nullptr);
  EXPECT_EQ(f.N6->menu()->actions(), QList<QAction*>{f.N9});

  // The layout: the window as large as the English one, the status bar at its bottom; the save row 6 pixels lower
  // (the looks test checks its top in both editions), the last-group label hidden at (44, 60), the EQ box's headings
  // centred over their columns.
  EXPECT_EQ(f.size(), QSize(TForm1::kWidth, TForm1::kHeight));
  EXPECT_EQ(f.StatusBar1->geometry().bottom(), f.height() - 1);
  GroupsBox& g = Groups(rig);
  EXPECT_EQ(g.RzLabel14->pos(), QPoint(44, 60));
  EXPECT_TRUE(g.RzLabel14->isHidden());
  const EqBox& eq = *f.RzGroupBox8;
  const struct {
    const QLabel* label;
    QRect columns;  // x and width; the top is the label's own
  } headings[] = {{eq.RzLabel89, {76, 0, 76, 1}}, {eq.RzLabel90, {160, 0, 74, 1}}, {eq.RzLabel91, {244, 0, 78, 1}},
                  {eq.RzLabel92, {328, 0, 72, 1}}, {eq.RzLabel95, {10, 0, 32, 1}},  {eq.RzLabel96, {10, 0, 32, 1}}};
  for (const auto& h : headings) {
    EXPECT_EQ(h.label->x(), h.columns.x()) << h.label->objectName().toStdString();
    EXPECT_EQ(h.label->width(), h.columns.width()) << h.label->objectName().toStdString();
    EXPECT_TRUE(h.label->alignment() & Qt::AlignHCenter) << h.label->objectName().toStdString();
  }

  // The characters of the texts come from the edition's face that the program carries, in the window, its message
  // boxes and the warning window; others (a name typed in Chinese) from the installed CJK face. Both are named where
  // Qt looks first, so that no other face installed on the machine comes before them.
  const QStringList own{QString::fromLatin1(kEditionFace)};
  const QStringList cjk{QStringLiteral("WenQuanYi Micro Hei")};
  EXPECT_TRUE(QApplication::font().families().contains(own[0]));
  EXPECT_TRUE(QApplication::font().families().contains(cjk[0]));
  for (const char* face : {"MS Sans Serif", "Liberation Sans", "Caladea"}) {
    const QStringList fallbacks = QFont::substitutes(QString::fromLatin1(face));
    EXPECT_EQ(fallbacks.indexOf(own[0].toLower()), 0) << face;
    EXPECT_EQ(fallbacks.indexOf(cjk[0].toLower()), 1) << face;
  }
  EXPECT_EQ(FacesOf(f.GroupBox1->RzLabel1->font(), f.GroupBox1->RzLabel1->text()), own);
  EXPECT_EQ(FacesOf(QApplication::font(), U("请断开。")), own);
  EXPECT_EQ(FacesOf(rig.warning.lbl1->font(), U("请注意连接已断开")), own);
  EXPECT_EQ(FacesOf(f.GroupBox2->RzGroupBox4->RzEdit1->font(), U("龙")), cjk);
  // Latin text keeps its face with Arial's metrics, on which the layout rests.
  EXPECT_EQ(FacesOf(f.GroupBox2->ComLabel->font(), QStringLiteral("COM")),
            QStringList{QStringLiteral("Liberation Sans")});

  // A search that finds nothing turns the label English.
  rig.SkipStartupSweep();
  sim.Command(QStringLiteral("silent 1"));
  f.GroupBox3->Button8->click();
  ASSERT_TRUE(WaitUntil([&] { return rig.app.search.full.ProbedIndex() >= 2; }, kLong));
  rig.SearchCancel();
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.search.full.Running(); }, kLong));
  EXPECT_EQ(f.RzGroupBox2->RzLabel6->text(), QStringLiteral("search result :none     "));
  sim.Command(QStringLiteral("talk 1"));

  // The BTL box, opened while unlinked, goes at the connect.
  rig.dialogs.ExpectQuestion(kNotice, U("确认进入BTL设备?"), true);
  f.GroupBox1->RzButton7->click();
  ASSERT_TRUE(f.rzgrpbx_btl->isVisible());
  rig.ClickConnect();
  EXPECT_FALSE(f.rzgrpbx_btl->isVisible());
  EXPECT_TRUE(Linked(rig));
  EXPECT_EQ(f.StatusPanel0->text(), U("  已连接 ") + port);
  ASSERT_TRUE(WaitUntil([&] { return Polling(rig); }, kLong)) << "no polling";
  rig.AwaitPolls(1);

  rig.AwaitConnectButton();
  rig.ClickConnect();
  EXPECT_EQ(f.GroupBox2->Button3->text(), U("连接"));
  EXPECT_EQ(f.StatusPanel0->text(), U("  已断开"));
}

// Names in GBK from the unit and back: shown as characters, stored as GBK bytes, and a name the code page has no
// text for shown as far as it can be and sent back byte for byte when left as it is.
TEST(ChineseEdition, RecallAndStoreWithGbkNames) {
  App();
  Sim sim({"--ids", "1"});
  sim.Command(QStringLiteral("name 1 1 D6D0D2F4D7E9D2BB"));  // "中音组一"
  sim.Command(QStringLiteral("name 1 2 41D6D081"));          // "A中" and a lead byte without its trail byte
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  GroupsBox& g = Groups(rig);
  ASSERT_TRUE(WaitUntil([&] { return g.RzComboBox10->itemText(0) == U("Usr0:中音组一"); }, kLong))
      << g.RzComboBox10->itemText(0).toStdString();
  EXPECT_EQ(g.RzEdit1->text(), U("中音组一"));
  EXPECT_EQ(g.RzComboBox10->itemText(1), U("Usr1:A中\uFFFD"));
  EXPECT_EQ(g.RzComboBox10->itemText(2), QStringLiteral("Usr2:Usr Group 3"));

  // A recall: the edition's question and the hidden last-group label filled.
  Choose(g.RzComboBox10, 2);
  rig.dialogs.ExpectWarning(kNotice, kLoadQuestion, true);
  g.RzButton9->click();
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the recall never ended";
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 197);
  EXPECT_TRUE(WaitUntil([&] { return g.RzLabel14->text() == QStringLiteral("The last load group:Usr2         "); },
                        kLong))
      << g.RzLabel14->text().toStdString();
  EXPECT_TRUE(g.RzLabel14->isHidden());

  // The name without a text of its own, stored as shown: the same bytes go back.
  std::size_t before = sim.Received().size();
  Choose(g.RzComboBox11, 1);
  EXPECT_EQ(g.RzEdit1->text(), U("A中\uFFFD"));
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  PressEnter(g.RzEdit1);
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  EXPECT_EQ(NameBytes(sim, 1, 2), Padded("41D6D081"));
  EXPECT_TRUE(Contains(HexesSince(sim, before), wire::Frame(0, wire::kWrite, 2, 0x27, 0, RawOf(Padded("41D6D081")))));
  EXPECT_EQ(g.RzComboBox10->itemText(1), U("Usr1:A中\uFFFD"));

  // Changed, it still holds the byte without a character: nothing is stored (no substitute goes out), and the
  // status bar says why.
  QStatusBar* bar = rig.form.StatusBar1;
  g.RzEdit1->home(false);
  g.RzEdit1->del();
  EXPECT_EQ(g.RzEdit1->text(), U("中\uFFFD"));
  before = sim.Received().size();
  // The store before may still hold the link for its pause: a click then is refused as busy.
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.backend.Runner().Busy(); }, kLong));
  bar->clearMessage();
  g.RzButton10->click();
  EXPECT_EQ(bar->currentMessage(), U("组名中有无法识别的字节：请重新输入，或保持原名不变。"));
  rig.AwaitPolls(2);
  for (const std::string& hex : HexesSince(sim, before)) EXPECT_NE(hex.substr(12, 2), "27") << hex;
  EXPECT_EQ(NameBytes(sim, 1, 2), Padded("41D6D081"));

  // A new name, as an input method gives it: GBK bytes on the wire. (The unit acknowledges before the store's pause
  // is over; a message box would stand longer than that.)
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.backend.Runner().Busy(); }, kLong));
  before = sim.Received().size();
  Choose(g.RzComboBox11, 3);
  PutText(g.RzEdit1, U("低音"), TextWay::InputMethod);
  EXPECT_EQ(g.RzEdit1->text(), U("低音"));
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  g.RzButton10->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  EXPECT_EQ(NameBytes(sim, 1, 4), Padded("B5CDD2F4"));
  EXPECT_TRUE(Contains(HexesSince(sim, before), wire::Frame(0, wire::kWrite, 4, 0x27, 0, RawOf(Padded("B5CDD2F4")))));
  EXPECT_EQ(g.RzComboBox10->itemText(3), U("Usr3:低音"));

  // The edition's rule: what GBK writes in two bytes enters, however it comes; a character GBK lacks, and more than
  // 19 bytes (ten characters), do not, and the status bar says why in the edition's words.
  const QString characters = U("组名只能使用空格至~的ASCII字符和GBK字符。");
  const QString length = U("组名最多19个字节（一个汉字占2个字节）。");
  const QString nineteen = U("中音组一中音组一中x");
  for (const TextWay way : {TextWay::CtrlV, TextWay::ContextMenu, TextWay::Drop, TextWay::InputMethod}) {
    SCOPED_TRACE(NameOf(way));
    g.RzEdit1->clear();
    PutText(g.RzEdit1, nineteen, way);
    EXPECT_EQ(g.RzEdit1->text(), nineteen);
    g.RzEdit1->clear();
    PutText(g.RzEdit1, U("Ａ组，é"), way);
    EXPECT_EQ(g.RzEdit1->text(), U("Ａ组，é"));
    const struct {
      QString text;
      const QString& why;
    } refused[] = {{U("低音😀"), characters}, {U("€"), characters}, {U("中音组一中音组一中音"), length}};
    for (const auto& r : refused) {
      bar->clearMessage();
      PutText(g.RzEdit1, r.text, way);
      EXPECT_EQ(g.RzEdit1->text(), U("Ａ组，é")) << r.text.toStdString();
      EXPECT_EQ(bar->currentMessage(), r.why) << r.text.toStdString();
    }
  }
  // Nineteen bytes go out whole, the character at their end too.
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.backend.Runner().Busy(); }, kLong));
  g.RzEdit1->clear();
  PutText(g.RzEdit1, nineteen, TextWay::CtrlV);
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  g.RzButton10->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  EXPECT_EQ(NameBytes(sim, 1, 4), "D6D0D2F4D7E9D2BBD6D0D2F4D7E9D2BBD6D07800");
  rig.AwaitPolls(2);
  EXPECT_TRUE(Linked(rig));
}

// The file loads rest the status poll before their dialog. After a Cancel of the one-group load it stays resting,
// so the readouts stand still until an action brings it back; a damaged file, and any end of the all-groups load
// before its upload, start it again; an upload gives it back at its end.
TEST(ChineseEdition, TheFileLoadsRestThePollBeforeTheirDialog) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  TForm1& f = rig.form;
  QLabel* temp = f.GroupBox3->RzLabel29;
  c.sim.Command(QStringLiteral("temp 1 1123"));
  ASSERT_TRUE(WaitUntil([&] { return temp->text() == U(">=70 °C"); }, kLong)) << temp->text().toStdString();
  const auto resting = [&rig] { EXPECT_TRUE(PollResting(rig)) << "the poll ran behind the dialog"; };

  // Cancel: the poll rests, whatever the unit reads now (that a resting poll sends nothing over time is checked on
  // the test clock with the backend alone).
  rig.dialogs.ExpectOpen(kGroupFilter, QString(), resting);
  f.GroupBox3->Button7->click();
  EXPECT_TRUE(PollResting(rig));
  c.sim.Command(QStringLiteral("temp 1 5118"));
  EXPECT_EQ(temp->text(), U(">=70 °C"));
  // A mute goes out, and its send brings the poll back.
  f.GroupBox1->MuteButtons[0]->click();
  EXPECT_TRUE(WaitUntil([&] { return temp->text() == U("<=10 °C"); }, kLong)) << "the readouts stayed frozen";
  EXPECT_TRUE(Polling(rig));

  // A damaged file: the message, and the poll again.
  QTemporaryDir dir;
  const QString damaged = dir.filePath(QStringLiteral("damaged"));
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("A5A5A5\r\n");
  }
  rig.dialogs.ExpectOpen(kGroupFilter, damaged, resting);
  rig.dialogs.ExpectMessage(QStringLiteral("File damaged."));
  f.GroupBox3->Button7->click();
  EXPECT_TRUE(Polling(rig));
  rig.AwaitPolls(2);

  // The all-groups load, cancelled: the poll runs again.
  rig.dialogs.ExpectOpen(kAllGroupsFilter, QString(), resting);
  f.GroupBox3->Button5->click();
  EXPECT_TRUE(Polling(rig));
  rig.AwaitPolls(2);

  // A group file: uploaded, the poll back at the end.
  const std::string block = c.sim.ActiveBlock(1);
  std::string changed = block;
  changed.replace(20, 2, "64");  // High gain
  // With the checksum its bytes now give, as the unit would have sent it.
  const char digits[] = "0123456789ABCDEF";
  const std::uint8_t sum = BlockChecksum(changed);
  changed[660] = digits[sum >> 4];
  changed[661] = digits[sum & 0xF];
  const QString good = dir.filePath(QStringLiteral("good"));
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((changed + "\r\n").c_str());
  }
  rig.dialogs.ExpectOpen(kGroupFilter, good, resting);
  rig.dialogs.ExpectCompare(true);
  f.GroupBox3->Button7->click();
  EXPECT_TRUE(f.RzGroupBox1->isVisible());
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the upload never ended";
  EXPECT_EQ(c.sim.ActiveBlock(1).substr(20, 640), changed.substr(20, 640));
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 0x64);
  rig.AwaitPolls(2);
  EXPECT_TRUE(Linked(rig));
}

// Qt's own texts in the edition's language, installed by the program's start-up (the same call its main makes): the
// standard buttons of a message box and a button box, and the file dialog. The window's own texts are the table's,
// English ones included.
TEST(ChineseEdition, QtsOwnButtonsAndDialogsSpeakChinese) {
  App();
  QTranslator* translator = InstallQtTranslations();
  ASSERT_NE(translator, nullptr) << "qtbase's Chinese translation is missing (qt6-translations-l10n)";
  QMessageBox question(QMessageBox::Question, kNotice, kLoadQuestion, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.button(QMessageBox::Yes)->text(), U("是(&Y)"));
  EXPECT_EQ(question.button(QMessageBox::No)->text(), U("否(&N)"));
  EXPECT_EQ(question.windowTitle(), kNotice);
  EXPECT_EQ(question.text(), kLoadQuestion);
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), U("确定"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), U("取消"));
  QFileDialog save(nullptr, QString(), U("K_6120"), kGroupFilter);
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_EQ(save.labelText(QFileDialog::Accept), U("保存(&S)"));
  EXPECT_EQ(save.labelText(QFileDialog::Reject), U("取消"));

  Rig rig({}, false);
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("K_7310 V1.2.3_H"));
  EXPECT_EQ(rig.form.RzGroupBox16->Button11->text(),
            QStringLiteral("From the computer into a group as the initial data"));
  EXPECT_EQ(rig.form.GroupBox2->Button3->text(), U("连接"));

  // The tests after this one see Qt's English again.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace k7310::test
