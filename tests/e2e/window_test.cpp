// The main window's layout and its panel framework, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>

#include <functional>
#include <memory>

#include "kit/button_color.h"
#include "eq/ui/response_graph.h"
#include "app/after_first_paint.h"
#include "app/form1.h"
#include "app/form4.h"
#include "app/form_disconnected.h"
#include "tests/e2e/scripted_dialogs.h"
#include "tests/support/test_app.h"

namespace k7310 {
namespace {

using test::App;

// Counts the Hide and Show events that reach one widget through an event filter. A test can then
// tell a panel that was hidden and shown again from one that stayed up, which isVisible() alone
// can't show once both calls are over. The counts start at zero when the filter is installed, so
// only events after construction are seen.
class HideCounter : public QObject {
 public:
  explicit HideCounter(QWidget* watched) { watched->installEventFilter(this); }
  int hides = 0;
  int shows = 0;

 protected:
  // Returning false lets every event go on to the watched widget, so counting never changes how it
  // behaves.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) ++hides;
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

// Builds the main window with scripted dialogs and brings it to the state the end of the start-up
// search leaves. Every test therefore starts with the three main group boxes up and the search box
// gone. The destructor checks the scripted dialogs once each test has ended.
class WindowTest : public ::testing::Test {
 protected:
  // App() is called before any widget is constructed, since a QWidget needs an application object
  // to exist first.
  WindowTest() {
    App();
    form = std::make_unique<TForm1>(dialogs);
    form->show();
    // What the end of the start-up search shows.
    form->GroupBox1->show();
    form->GroupBox2->show();
    form->GroupBox3->show();
    // A fresh window shows RzGroupBox3 (see the start-state test), so it is hidden here to match
    // the ready window.
    form->RzGroupBox3->hide();
  }
  ~WindowTest() override { dialogs.Verify(); }

  // Searches recursively below the form by objectName. A missing name is recorded as a non-fatal
  // failure that carries the name, and nullptr is returned.
  QPushButton* Button(const char* name) {
    auto* b = form->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  test::ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

// Checks the fixed design values first, then builds a second window to see the untouched start
// state. The fixture's own form has already been changed by its constructor.
TEST_F(WindowTest, SizeCaptionFontAndStartState) {
  EXPECT_EQ(form->size(), QSize(750, 753));
  // Minimum equal to maximum means the window can't be resized; the size checked above is the only
  // size it takes.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("K_7310 V1.2.7_H"));
  // The design font where it exists; here its stand-in, at the 11 pixels of 8 pt at 96 dpi, in every control.
  EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
  // Three widgets at different depths (the window, a button inside GroupBox3, a label inside
  // RzGroupBox8) show that the resolved font reaches nested controls too.
  for (const QWidget* w : {static_cast<const QWidget*>(form.get()), static_cast<const QWidget*>(form->GroupBox3->Button6),
                           static_cast<const QWidget*>(form->RzGroupBox8->RzLabel89)}) {
    // QFontInfo reports the font that was actually matched, while font().family() returns the
    // requested family. So the request stays "MS Sans Serif" while Liberation Sans at 11 pixels is
    // drawn.
    const QFontInfo used(w->font());
    EXPECT_EQ(used.family(), QStringLiteral("Liberation Sans")) << w->objectName().toStdString();
    EXPECT_EQ(used.pixelSize(), 11) << w->objectName().toStdString();
  }

  // A fresh window shows only the ID check box, with the menus File and Help hidden.
  TForm1 fresh(dialogs);
  // A separate window is needed here, because the fixture's form no longer shows what a fresh
  // window shows.
  fresh.show();
  EXPECT_FALSE(fresh.GroupBox1->isVisible());
  EXPECT_FALSE(fresh.GroupBox2->isVisible());
  EXPECT_FALSE(fresh.GroupBox3->isVisible());
  EXPECT_TRUE(fresh.RzGroupBox3->isVisible());
  EXPECT_EQ(fresh.RzGroupBox3->RzProgressBar2->value(), 0);
  EXPECT_FALSE(fresh.N112->isVisible());
  EXPECT_FALSE(fresh.N6->isVisible());
  EXPECT_FALSE(fresh.RzGroupBox8->isVisible());
  // No panel is open at the start: the kind is kNone and the channel is -1, the same values
  // ClosePanel returns to.
  EXPECT_EQ(fresh.Panels.PanelKind, Panel::kNone);
  EXPECT_EQ(fresh.Panels.SelectedChannel, -1);
  EXPECT_FALSE(fresh.Panels.KeepEqBox);

  // An expected rectangle for one widget. At (0,0), it means that only the size is fixed for a box
  // placed directly in Client.
  struct Place {
    QWidget* w;
    QRect r;
  } places[] = {
      {fresh.GroupBox2, {7, 2, 600, 95}},    {fresh.GroupBox3, {611, 2, 122, 228}},
      {fresh.GroupBox1, {7, 98, 600, 132}},  {fresh.RzGroupBox8, {7, 232, 727, 445}},
      {fresh.RzGroupBox5, {0, 0, 165, 254}}, {fresh.RzGroupBox6, {0, 0, 167, 221}},
      {fresh.RzGroupBox7, {0, 0, 166, 216}}, {fresh.RzGroupBox8->Image5, {0, 0, 720, 249}},
      {fresh.RzGroupBox8->Panel2, {3, 191, 720, 249}}, {fresh.GroupBox2->Image15, {106, 54, 25, 25}},
  };
  for (const Place& p : places) {
    // Boxes directly in Client at (0,0) get their place when they open beside their button, so
    // only the size is compared. For example, RzGroupBox5 is checked as 165x254 only. Image5 also
    // has (0,0), but its parent is RzGroupBox8, so its whole geometry is compared.
    if (p.r.x() == 0 && p.r.y() == 0 && p.w->parentWidget() == fresh.Client) {
      EXPECT_EQ(p.w->size(), p.r.size()) << p.w->objectName().toStdString();
    } else {
      EXPECT_EQ(p.w->geometry(), p.r) << p.w->objectName().toStdString();
    }
  }
  // Only the positions of these three boxes are fixed here; their sizes are not checked.
  EXPECT_EQ(fresh.RzGroupBox1->pos(), QPoint(208, 504));
  EXPECT_EQ(fresh.RzGroupBox2->pos(), QPoint(7, 232));
  EXPECT_EQ(fresh.RzGroupBox3->pos(), QPoint(176, 232));
}

// Each designer name must name exactly one object anywhere under the form.
TEST_F(WindowTest, DesignerNamesAreObjectNames) {
  const char* names[] = {
      "GroupBox1", "GroupBox2", "GroupBox3", "RzGroupBox1", "RzGroupBox2", "RzGroupBox3", "RzGroupBox4",
      "RzGroupBox5", "RzGroupBox6", "RzGroupBox7", "RzGroupBox8", "RzGroupBox9", "RzGroupBox10", "RzGroupBox11",
      "RzGroupBox12", "RzGroupBox13", "RzGroupBox15", "RzGroupBox16", "RzGroupBox35", "RzGroupBox36", "rzgrpbx_btl",
      "RzComboBox1", "RzComboBox6", "RzComboBox7", "RzComboBox8", "Button3", "Image15", "RzButton8", "RzLabel11",
      "RzEdit2", "Button1", "RzLabel7", "RzLabel75", "RzComboBox10", "RzComboBox11", "RzEdit1", "RzButton9",
      "RzButton10", "RzLabel14", "SpeedButton2", "Button8", "Button9", "Button6", "Button7", "Button4", "Button5",
      "RzLabel28", "RzLabel29", "RzLabel31", "RzLabel32", "RzLabel10", "RzLabel13", "RzLabel1", "RzLabel24",
      "RzLabel25", "RzLabel8", "Image1", "Image6", "Image7", "TrackBar1", "Label1", "RzButton4", "RzButton5",
      "RzButton6", "RzButton46", "RzButton45", "RzButton41", "RzButton43", "RzButton44", "RzButton1", "RzButton11",
      "RzButton52", "RzButton51", "RzButton47", "RzButton49", "RzButton50", "RzButton2", "RzButton7", "RzButton58",
      "RzButton57", "RzButton53", "RzButton55", "RzButton56", "RzButton3", "RzButton98", "Image5", "Panel2",
      "RzLabel18", "RzLabel19", "RzLabel89", "RzLabel90", "RzLabel91", "RzLabel92", "RzLabel95", "RzLabel96",
      "RzEdit205", "RzEdit206", "RzSpinButtons181", "RzSpinButtons182", "RzComboBox69", "RzComboBox71", "RzEdit94",
      "RzEdit95", "RzEdit96", "RzEdit97", "RzEdit98", "RzEdit111", "RzEdit99", "RzEdit102", "RzEdit103",
      "RzEdit104", "RzEdit105", "RzEdit112", "RzEdit106", "RzEdit107", "RzEdit108", "RzEdit109", "RzEdit110",
      "RzEdit113", "RzSpinButtons82", "RzSpinButtons87", "RzSpinButtons75", "RzSpinButtons88", "RzSpinButtons70",
      "RzSpinButtons89", "RzComboBox66", "RzComboBox67", "RzComboBox72", "RzComboBox73", "RzComboBox74",
      "RzComboBox75", "RzButton97", "SpeedButton22", "RzLabel2", "Image2", "RzEdit17", "SpinButton1",
      "SpeedButton17", "RzLabel4", "RzEdit18", "RzLabel3", "RzLabel20", "ScrollBar1", "SpeedButton18", "RzLabel5",
      "RzLabel15", "RzLabel16", "RzLabel17", "RzLabel21", "RzComboBox2", "RzComboBox3", "RzComboBox4",
      "RzComboBox5", "SpeedButton21", "RzLabel6", "Memo1", "SpeedButton1", "RzLabel9", "RzProgressBar2", "Button2",
      "RzLabel33", "RzLabel34", "RzComboBox9", "SpeedButton4", "RzLabel46", "RzProgressBar1", "RzLabel22",
      "SpeedButton3", "RzLabel26", "RzLabel23", "RzEdit3", "Button10", "RzLabel27", "Button11", "btn_btl0",
      "btn_btl1", "btn_btl2", "btn_btl3", "btn1", "StatusBar1", "StatusPanel0", "N112", "N10", "N6", "N9", "BTL1",
      "N1", "N5", "N7", "N8", "N12", "ID1", "N14", "Com1", "COM2", "COM40", "DevListBox", "HistoryListBox",
      "lbl_usbhid",
  };
  // findChildren searches recursively, so a count of exactly 1 catches a missing name (0) and a
  // duplicated name (2 or more).
  for (const char* name : names) {
    EXPECT_EQ(form->findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;
  }
}

// Texts are read through the generic "text" property, so labels, buttons, line edits and the
// status panel are all read the same way. Leading and trailing spaces are part of each expected
// text.
TEST_F(WindowTest, DesignTextsAndLists) {
  struct Text {
    const char* name;
    const char* text;
  } texts[] = {
      {"Button3", "Disconnect"}, {"RzButton8", "Broadcast\nMode"}, {"Button1", "OK"},
      {"RzLabel29", "10 °C"},    {"RzLabel32", "0 dB"},            {"RzLabel6", "search result:none     "},
      {"RzButton5", "Main delay"}, {"RzButton11", "Temp set"},     {"RzLabel24", " Mid   "},
      {"Button2", "Cancel"},     {"StatusPanel0", "Disconnect"},   {"RzLabel14", "The last load group:    "},
      {"RzLabel89", "  Frequency "}, {"btn_btl3", "High-Mid BTL-One Ch Mode"},
  };
  for (const Text& t : texts) {
    QObject* o = form->findChild<QObject*>(QString::fromLatin1(t.name));
    ASSERT_NE(o, nullptr) << t.name;
    // An object with no text property gives an invalid QVariant, whose toString() is empty, so it
    // fails as a mismatch rather than crashing.
    EXPECT_EQ(o->property("text").toString().toStdString(), t.text) << t.name;
  }
  // The temperature list runs in 2-degree steps: index 0 is ">=70 °C", index 10 is 50 °C and index
  // 30 is 10 °C. The selected index 30 matches the "10 °C" that RzLabel29 shows.
  const QComboBox* temp = form->RzGroupBox13->RzComboBox9;
  ASSERT_EQ(temp->count(), 31);
  EXPECT_EQ(temp->itemText(0), QString::fromUtf8(">=70 °C"));
  EXPECT_EQ(temp->itemText(10), QString::fromUtf8("50 °C"));
  EXPECT_EQ(temp->itemText(30), QString::fromUtf8("10 °C"));
  EXPECT_EQ(temp->currentIndex(), 30);
  // Item i shows i + 1, so the 255 items are 1 to 255. For example, index 16 shows "17".
  const QComboBox* ids = form->GroupBox2->RzComboBox6;
  ASSERT_EQ(ids->count(), 255);
  EXPECT_EQ(ids->itemText(16), QStringLiteral("17"));
  // The requested family is Times New Roman, and the next line checks the family that is actually
  // resolved.
  EXPECT_EQ(form->GroupBox2->RzComboBox1->font().family(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(QFontInfo(form->GroupBox2->RzComboBox1->font()).family(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(form->GroupBox1->TrackBar1->maximum(), 301);
  EXPECT_EQ(form->RzGroupBox6->ScrollBar1->maximum(), 412);
  EXPECT_EQ(form->RzGroupBox7->RzComboBox2->itemText(19), QStringLiteral("0dBu"));
  EXPECT_TRUE(form->RzGroupBox2->Memo1->isReadOnly());
  // The name's limit is its rule's, in bytes; in characters the edit takes the most a name of the unit may have.
  EXPECT_EQ(form->GroupBox2->RzGroupBox4->RzEdit1->maxLength(), 20);
  // The only panel (design width 200) reaches to the bar's right end, as the last panel of a status bar does.
  EXPECT_GE(form->StatusPanel0->geometry().right(), form->StatusBar1->width() - 10);
  // The 40 COM items are numbered from 1: index 0 reads "  COM1" and index 39 reads "  COM40",
  // each with two leading spaces. All of them start hidden.
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(form->ComItems[i]->text(), QStringLiteral("  COM%1").arg(i + 1));
    EXPECT_FALSE(form->ComItems[i]->isVisible());
  }
  EXPECT_FALSE(form->BTL1->isVisible());
  for (QAction* hidden : {form->N1, form->N5, form->N11, form->N15}) EXPECT_FALSE(hidden->isVisible());
  // The band number labels carry the band colours.
  EXPECT_EQ(form->RzGroupBox8->Bands[1].number->palette().color(QPalette::Window), QColor(255, 0, 0));
  // The band number labels are 23 pixels apart, starting at y = 23. Band 5 is therefore at y = 23
  // + 5 * 23 = 138, with x = 36.
  EXPECT_EQ(form->RzGroupBox8->Bands[5].number->geometry().topLeft(), QPoint(36, 23 + 5 * 23));
  EXPECT_EQ(form->RzGroupBox8->RzEdit111->geometry(), QRect(76, 135, 60, 21));
  EXPECT_EQ(form->RzGroupBox8->RzButton97->pos(), QPoint(416, 70));
  EXPECT_EQ(form->RzGroupBox8->SpeedButton22->pos(), QPoint(447, 3));
}

// SetFill replaces the gain panel's filler with one that counts its calls and checks the channel.
// A second click on the open channel's button has to refill the panel (2 calls) without hiding it
// (0 hides).
TEST_F(WindowTest, GainOfTheOpenChannelRefillsAndStaysOpen) {
  int fills = 0;
  form->Panels.SetFill(Panel::kGain, [&](int c) {
    EXPECT_EQ(c, 0);
    ++fills;
  });
  // The counter is installed before the first click, so any hide during either click would be
  // counted.
  HideCounter watch(form->RzGroupBox5);
  Button("RzButton45")->click();
  Button("RzButton45")->click();
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(watch.hides, 0);
  EXPECT_TRUE(form->RzGroupBox5->isVisible());
  EXPECT_EQ(form->Panels.PanelKind, Panel::kGain);
  EXPECT_EQ(form->Panels.SelectedChannel, 0);
  // The open channel's button keeps the open colour after the repeated click, so the second click
  // doesn't toggle it back.
  EXPECT_EQ(ButtonColor(Button("RzButton45")), kButtonOpen);
  EXPECT_EQ(form->RzGroupBox5->RzLabel2->text(), QStringLiteral("High--Gain"));
}

// The counter is installed after the first panel is open, so only the switch to another channel is
// counted. The switch hides the shared gain box once and shows it again for channel 1, which gives
// 1 hide while the box is still visible.
TEST_F(WindowTest, AnotherChannelClosesThePanelAndRepaintsItsButton) {
  Button("RzButton45")->click();
  HideCounter watch(form->RzGroupBox5);
  Button("RzButton51")->click();
  EXPECT_EQ(watch.hides, 1);
  EXPECT_TRUE(form->RzGroupBox5->isVisible());
  EXPECT_EQ(ButtonColor(Button("RzButton45")), kButtonNormal);
  EXPECT_EQ(ButtonColor(Button("RzButton51")), kButtonOpen);
  EXPECT_EQ(form->Panels.SelectedChannel, 1);
  EXPECT_EQ(form->RzGroupBox5->RzLabel2->text(), QStringLiteral("Mid--Gain"));

  // Another kind of panel closes the gain panel too.
  Button("RzButton49")->click();
  // Opening a limiter panel hides the gain box for good and returns the Mid gain button to its
  // normal colour.
  EXPECT_FALSE(form->RzGroupBox5->isVisible());
  EXPECT_TRUE(form->RzGroupBox7->isVisible());
  EXPECT_EQ(ButtonColor(Button("RzButton51")), kButtonNormal);
}

// Moves through all four EQ channels and back. The EQ box, shared by every channel, must never get
// a Hide event, and KeepEqBox must stay false. Only the title and the open button change.
TEST_F(WindowTest, SwitchingEqChannelsNeverHidesTheEqBox) {
  Button("RzButton41")->click();
  ASSERT_TRUE(form->RzGroupBox8->isVisible());
  HideCounter watch(form->RzGroupBox8);
  for (const char* name : {"RzButton47", "RzButton53", "RzButton4", "RzButton41"}) Button(name)->click();
  EXPECT_EQ(watch.hides, 0);
  EXPECT_TRUE(form->RzGroupBox8->isVisible());
  EXPECT_FALSE(form->Panels.KeepEqBox);
  EXPECT_EQ(form->RzGroupBox8->RzLabel19->text(), QStringLiteral("High--EQ"));
  EXPECT_EQ(ButtonColor(Button("RzButton4")), kButtonNormal);
  EXPECT_EQ(ButtonColor(Button("RzButton41")), kButtonOpen);

  // RzButton4 is channel 3, whose titles are the Main ones for both the EQ and the H/LPF labels.
  Button("RzButton4")->click();
  EXPECT_EQ(form->RzGroupBox8->RzLabel19->text(), QStringLiteral("Main--EQ"));
  EXPECT_EQ(form->RzGroupBox8->RzLabel18->text(), QStringLiteral("Main--H/LPF"));
  // Leaving EQ for another kind of panel does hide the box.
  Button("RzButton45")->click();
  EXPECT_EQ(watch.hides, 1);
  EXPECT_FALSE(form->RzGroupBox8->isVisible());
}

// The BTL box is shown again before every click, so each case is judged on its own. Limiter, delay
// and temperature openers leave it up, and gain and EQ openers hide it.
TEST_F(WindowTest, OnlyEqAndGainHideTheBtlBox) {
  struct Case {
    const char* button;
    bool btlStays;
  } cases[] = {
      {"RzButton43", true},  {"RzButton44", true},  {"RzButton5", true}, {"RzButton11", true},
      {"RzButton45", false}, {"RzButton41", false}, {"RzButton4", false},
  };
  for (const Case& c : cases) {
    form->rzgrpbx_btl->show();
    Button(c.button)->click();
    EXPECT_EQ(form->rzgrpbx_btl->isVisible(), c.btlStays) << c.button;
  }
}

// Each panel opens at the bottom-right corner of its button, in window coordinates: the strip's
// position plus the button's position plus the button's size. All four delay channels share
// RzGroupBox6, and the title tells them apart.
TEST_F(WindowTest, PanelsBesideTheirButtonsWithTheirTitles) {
  struct Case {
    const char* button;
    QWidget* panel;
    QLabel* title;
    const char* text;
  } cases[] = {
      {"RzButton45", form->RzGroupBox5, form->RzGroupBox5->RzLabel2, "High--Gain"},
      {"RzButton51", form->RzGroupBox5, form->RzGroupBox5->RzLabel2, "Mid--Gain"},
      {"RzButton57", form->RzGroupBox5, form->RzGroupBox5->RzLabel2, "Low--Gain"},
      {"RzButton43", form->RzGroupBox7, form->RzGroupBox7->RzLabel5, "High--Limiter"},
      {"RzButton49", form->RzGroupBox7, form->RzGroupBox7->RzLabel5, "Mid--Limiter"},
      {"RzButton55", form->RzGroupBox7, form->RzGroupBox7->RzLabel5, "Low--Limiter"},
      {"RzButton44", form->RzGroupBox6, form->RzGroupBox6->RzLabel4, "High--Delay"},
      {"RzButton50", form->RzGroupBox6, form->RzGroupBox6->RzLabel4, "Mid--Delay"},
      {"RzButton56", form->RzGroupBox6, form->RzGroupBox6->RzLabel4, "Low--Delay"},
      {"RzButton5", form->RzGroupBox6, form->RzGroupBox6->RzLabel4, "Mian--Delay"},
  };
  const QWidget* strip = form->GroupBox1;
  for (const Case& c : cases) {
    QPushButton* b = Button(c.button);
    b->click();
    EXPECT_TRUE(c.panel->isVisible()) << c.button;
    EXPECT_EQ(c.panel->pos(), QPoint(strip->x() + b->x() + b->width(), strip->y() + b->y() + b->height()))
        << c.button;
    EXPECT_EQ(c.title->text().toStdString(), c.text);
  }
  // High gain: 98 + 41 + 25 below the window top, 7 + 160 + 64 from its left.
  Button("RzButton45")->click();
  EXPECT_EQ(form->RzGroupBox5->pos(), QPoint(231, 164));

  // The temperature panel isn't placed beside its button. It opens at 7,232, the same place as
  // RzGroupBox8 and RzGroupBox2, with channel 0.
  Button("RzButton11")->click();
  EXPECT_EQ(form->RzGroupBox13->pos(), QPoint(7, 232));
  EXPECT_EQ(form->Panels.PanelKind, Panel::kTemperature);
  EXPECT_EQ(form->Panels.SelectedChannel, 0);
}

// For each opener, the test opens the panel, checks its kind, its channel (0 High, 1 Mid, 2 Low, 3
// Main) and its open colour, then closes it. ClosePanel has to hide that panel, repaint that
// button and reset the state to kNone / -1 each time.
TEST_F(WindowTest, ClosePanelHidesAndRepaintsByKindAndChannel) {
  struct Case {
    const char* button;
    QWidget* panel;
    Panel kind;
    int channel;
  } cases[] = {
      {"RzButton41", form->RzGroupBox8, Panel::kEq, 0},      {"RzButton47", form->RzGroupBox8, Panel::kEq, 1},
      {"RzButton53", form->RzGroupBox8, Panel::kEq, 2},      {"RzButton4", form->RzGroupBox8, Panel::kEq, 3},
      {"RzButton43", form->RzGroupBox7, Panel::kLimiter, 0}, {"RzButton49", form->RzGroupBox7, Panel::kLimiter, 1},
      {"RzButton55", form->RzGroupBox7, Panel::kLimiter, 2}, {"RzButton44", form->RzGroupBox6, Panel::kDelay, 0},
      {"RzButton50", form->RzGroupBox6, Panel::kDelay, 1},   {"RzButton56", form->RzGroupBox6, Panel::kDelay, 2},
      {"RzButton5", form->RzGroupBox6, Panel::kDelay, 3},    {"RzButton45", form->RzGroupBox5, Panel::kGain, 0},
      {"RzButton51", form->RzGroupBox5, Panel::kGain, 1},    {"RzButton57", form->RzGroupBox5, Panel::kGain, 2},
      {"RzButton11", form->RzGroupBox13, Panel::kTemperature, 0},
  };
  for (const Case& c : cases) {
    Button(c.button)->click();
    EXPECT_EQ(form->Panels.PanelKind, c.kind) << c.button;
    EXPECT_EQ(form->Panels.SelectedChannel, c.channel) << c.button;
    EXPECT_EQ(ButtonColor(Button(c.button)), kButtonOpen) << c.button;
    form->Panels.ClosePanel();
    EXPECT_FALSE(c.panel->isVisible()) << c.button;
    EXPECT_EQ(ButtonColor(Button(c.button)), kButtonNormal) << c.button;
    EXPECT_EQ(form->Panels.PanelKind, Panel::kNone);
    EXPECT_EQ(form->Panels.SelectedChannel, -1);
  }
  // With KeepEqBox set the EQ box stays, and the flag is cleared afterwards.
  Button("RzButton47")->click();
  // The flag is set after the panel opens, so ClosePanel sees it. It keeps the EQ box visible but
  // still repaints the button, and it clears the flag so the next close hides the box normally.
  form->Panels.KeepEqBox = true;
  form->Panels.ClosePanel();
  EXPECT_TRUE(form->RzGroupBox8->isVisible());
  EXPECT_FALSE(form->Panels.KeepEqBox);
  EXPECT_EQ(ButtonColor(Button("RzButton47")), kButtonNormal);
}

// Each panel's corner button closes it even while KeepEqBox is set. The flag is set before every
// corner click, and the EQ box's own corner (SpeedButton22) hides it anyway.
TEST_F(WindowTest, CornerButtonsClearKeepEqBoxAndClose) {
  struct Case {
    const char* opener;
    QToolButton* corner;
    QWidget* panel;
  } cases[] = {
      {"RzButton57", form->RzGroupBox5->SpeedButton17, form->RzGroupBox5},
      {"RzButton5", form->RzGroupBox6->SpeedButton18, form->RzGroupBox6},
      {"RzButton55", form->RzGroupBox7->SpeedButton21, form->RzGroupBox7},
      {"RzButton11", form->RzGroupBox13->SpeedButton4, form->RzGroupBox13},
      {"RzButton53", form->RzGroupBox8->SpeedButton22, form->RzGroupBox8},
  };
  for (const Case& c : cases) {
    Button(c.opener)->click();
    form->Panels.KeepEqBox = true;
    c.corner->click();
    EXPECT_FALSE(c.panel->isVisible()) << c.opener;
    EXPECT_EQ(ButtonColor(Button(c.opener)), kButtonNormal) << c.opener;
    EXPECT_EQ(form->Panels.PanelKind, Panel::kNone) << c.opener;
  }

  // The search result box keeps SelectedChannel when it opens, and closes from its corner.
  Button("RzButton51")->click();
  // Opening the search result closes the open gain panel and makes kSearchResult the current kind.
  form->Panels.ShowSearchResult();
  EXPECT_FALSE(form->RzGroupBox5->isVisible());
  EXPECT_TRUE(form->RzGroupBox2->isVisible());
  EXPECT_EQ(form->Panels.PanelKind, Panel::kSearchResult);
  form->RzGroupBox2->SpeedButton1->click();
  EXPECT_FALSE(form->RzGroupBox2->isVisible());

  // The BTL box closes from btn1, closing the open panel as well.
  Button("RzButton43")->click();
  form->rzgrpbx_btl->show();
  form->rzgrpbx_btl->btn1->click();
  EXPECT_FALSE(form->rzgrpbx_btl->isVisible());
  EXPECT_FALSE(form->RzGroupBox7->isVisible());
}

// The expected message is scripted before the trigger. Pending() being false afterwards shows that
// exactly that message was asked for. The second trigger is expected to hide the window.
TEST_F(WindowTest, VersionMessageAndExit) {
  dialogs.ExpectMessage(QStringLiteral("API for Version K_7310 V1.2.7H"));
  form->N9->trigger();
  EXPECT_FALSE(dialogs.Pending());
  form->N10->trigger();
  EXPECT_FALSE(form->isVisible());
}

// The window built in two steps, as the program builds it (what the sweep shows, painted first; the rest after), is
// the window built at once: the same picture before and after the sweep, and the same widgets in the same stacking
// order, with the same places, texts, fonts and states.
QString Describe(const QWidget* w) {
  // Builds one comparable line per widget: class, name, geometry, visibility flags, autofill, font
  // and text. A pixmap is recorded only as present; its pixels are compared separately through
  // grab().
  QString line = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
  const QRect g = w->geometry();
  line += QStringLiteral(" %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
  // isHidden is the widget's own flag, while isVisible also needs every ancestor shown. Recording
  // both separates a widget hidden by itself from one under a hidden parent.
  line += QStringLiteral(" hidden=%1 visible=%2 enabled=%3 fill=%4")
              .arg(w->isHidden())
              .arg(w->isVisible())
              .arg(w->isEnabled())
              .arg(w->autoFillBackground());
  // QFont::toString carries family, size, weight and style, so any difference in resolved font
  // settings shows up as a different line.
  line += QLatin1Char(' ') + w->font().toString();
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    line += QStringLiteral(" text=") + label->text();
    if (!label->pixmap().isNull()) line += QStringLiteral(" pixmap=%1").arg(label->pixmap().toImage().cacheKey() != 0);
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) line += QStringLiteral(" text=") + button->text();
  return line;
}

// Depth-first, indented by one space per level. Because children() is in stacking order, a widget
// raised or lowered differently produces different lines even when everything else matches.
void DescribeTree(const QWidget* w, QStringList& out, int depth = 0) {
  out << QString(depth, QLatin1Char(' ')) + Describe(w);
  for (const QObject* child : w->children())  // in stacking order, bottom first
    if (child->isWidgetType()) DescribeTree(static_cast<const QWidget*>(child), out, depth + 1);
}

QStringList Tree(const QWidget& w) {
  QStringList out;
  DescribeTree(&w, out);
  return out;
}

// The sizes are asserted first so the loop can index both lists. The first differing line stops
// the test and reports its index.
void ExpectSameLines(const QStringList& whole, const QStringList& stepped) {
  ASSERT_EQ(whole.size(), stepped.size());
  for (qsizetype i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i].toStdString(), stepped[i].toStdString()) << "line " << i;
}

// Puts a window into the state after the sweep, with the menus shown and the EQ box open. The same
// calls are made on both windows so their trees stay comparable.
void ShowMainRegions(TForm1& f) {
  f.GroupBox1->show();
  f.GroupBox2->show();
  f.GroupBox3->show();
  f.RzGroupBox8->show();
  f.N112->setVisible(true);
  f.N6->setVisible(true);
  f.RzGroupBox3->hide();
}

// One window is built at once and the other in two steps. Built() is false until BuildRest() runs.
TEST(TwoStepBuild, GivesTheWindowBuiltAtOnce) {
  App();
  test::ScriptedDialogs dialogs;
  TForm1 whole(dialogs);
  whole.show();
  TForm1 stepped(dialogs, TForm1::Build::FirstPaintFirst);
  EXPECT_FALSE(stepped.Built());
  stepped.show();
  // Events are processed so the stepped window gets its first paint before it is grabbed.
  QApplication::processEvents();
  // The first paint: the sweep's progress box, the menu bar and the status bar, as the whole window shows them.
  EXPECT_EQ(stepped.grab().toImage(), whole.grab().toImage());
  EXPECT_EQ(stepped.RzGroupBox3->parentWidget(), stepped.Client);
  EXPECT_TRUE(stepped.RzGroupBox3->isVisible());

  // After BuildRest the stepped window must match the whole one pixel for pixel and widget by
  // widget, stacking order included.
  stepped.BuildRest();
  EXPECT_TRUE(stepped.Built());
  EXPECT_EQ(stepped.grab().toImage(), whole.grab().toImage());
  ExpectSameLines(Tree(whole), Tree(stepped));
  // The regions member and the widget tree must point to the same object, not to a second copy
  // built later.
  EXPECT_EQ(stepped.regions.RzGroupBox4, stepped.GroupBox2->RzGroupBox4);

  // Once more is nothing.
  const QWidget* top = stepped.GroupBox2;
  // A second BuildRest must leave the existing widgets in place; GroupBox2 is still the same
  // pointer.
  stepped.BuildRest();
  EXPECT_EQ(stepped.GroupBox2, top);

  // After the sweep: the main regions and an open panel look the same.
  ShowMainRegions(whole);
  ShowMainRegions(stepped);
  // The same gain button is clicked on both windows so that an open panel is part of the
  // comparison.
  for (TForm1* f : {&whole, &stepped}) f->GroupBox1->GainButtons[1]->click();
  QApplication::processEvents();
  EXPECT_EQ(stepped.grab().toImage(), whole.grab().toImage());
  ExpectSameLines(Tree(whole), Tree(stepped));
}

// What the program builds after the first paint runs once, after the window's first paint event; and, for a window
// that is never painted, after the fallback time all the same.
bool ProcessEventsUntil(const std::function<bool()>& done) {
  // Polls for up to 15 s, waiting at most 50 ms per round for events. done() is asked once more at
  // the end, so a condition met during the last round still counts; false means the wait timed
  // out.
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 15000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

// Counts paint events, application-wide, for any widget whose top-level window is the watched one.
// The filter is removed in the destructor so it doesn't keep counting in later tests.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* window) : window_(window) { QApplication::instance()->installEventFilter(this); }
  ~PaintWatch() override { QApplication::instance()->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Children paint too, and their paint events are counted against the window because window()
    // returns their top-level widget.
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_)
      ++paints;
    return false;
  }

 private:
  QWidget* window_;
};

// Checks both ways AfterFirstPaint fires: after a paint, and by its fallback timer when no paint
// ever comes. In both cases it must run just once.
TEST(AfterFirstPaint, RunsOnceAfterTheFirstPaintOrAfterTheFallback) {
  App();
  QWidget painted;
  painted.resize(200, 100);
  PaintWatch watch(&painted);
  int runs = 0, paintsBefore = -1;
  // The fallback is 60000 ms, far longer than the 15 s wait below, so a run within the wait can
  // only come from the first paint.
  new AfterFirstPaint(&painted, 60000, [&] {
    ++runs;
    paintsBefore = watch.paints;
  });
  painted.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return runs > 0; }));
  // At least one paint had been counted when the callback ran, so it came after the paint, not
  // before.
  EXPECT_GE(paintsBefore, 1);
  // Forces another paint and waits until it is counted, to show that a later paint doesn't run the
  // callback again.
  painted.update();
  ASSERT_TRUE(ProcessEventsUntil([&] { return watch.paints > paintsBefore; }));
  EXPECT_EQ(runs, 1);

  QWidget hidden;
  int fallbackRuns = 0;
  // This widget is never shown before the 50 ms fallback runs, so only the timer can trigger the
  // callback.
  new AfterFirstPaint(&hidden, 50, [&] { ++fallbackRuns; });
  ASSERT_TRUE(ProcessEventsUntil([&] { return fallbackRuns > 0; }));
  hidden.show();
  // Showing and painting the widget after the fallback has run must not run the callback a second
  // time.
  ASSERT_TRUE(ProcessEventsUntil([&] { return hidden.isVisible(); }));
  QApplication::processEvents();
  EXPECT_EQ(fallbackRuns, 1);
}

// The disconnection warning and the BTL window are built against a shown main window. No dialog is
// scripted, so any dialog asked for would be unexpected.
TEST(SecondaryWindows, DisconnectedWarningAndBtlPicture) {
  App();
  test::ScriptedDialogs dialogs;  // nothing is asked
  TForm1 main(dialogs);
  main.show();
  TForm_Disconnected warning(&main);
  EXPECT_EQ(warning.windowTitle(), QStringLiteral("Wanrnning"));
  EXPECT_EQ(warning.size(), QSize(309, 103));
  EXPECT_EQ(warning.lbl1->text(), QStringLiteral("Connection has been disconnedted!!"));
  EXPECT_EQ(warning.lbl1->font().family(), QStringLiteral("Cambria"));
  EXPECT_EQ(warning.lbl1->font().pixelSize(), 16);
  // Cambria's metric twin where Cambria is missing; the label keeps inside the window.
  EXPECT_EQ(QFontInfo(warning.lbl1->font()).family(), QStringLiteral("Caladea"));
  EXPECT_LE(warning.lbl1->geometry().right(), warning.width());
  EXPECT_EQ(warning.lbl1->pos(), QPoint(24, 16));
  EXPECT_EQ(warning.btn1->text(), QStringLiteral("OK"));
  EXPECT_FALSE(warning.isVisible());
  // The warning is centred on the main window without being modal. The 2-pixel Manhattan tolerance
  // allows for rounding when odd sizes are halved.
  warning.ShowCentredOn(&main);
  EXPECT_TRUE(warning.isVisible());
  EXPECT_FALSE(warning.isModal());
  EXPECT_LE((warning.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 2)
      << warning.frameGeometry().x() << "," << warning.frameGeometry().y() << " " << main.frameGeometry().x() << ","
      << main.frameGeometry().y() << " " << main.frameGeometry().width() << "x" << main.frameGeometry().height();
  // The OK button hides the warning.
  warning.btn1->click();
  EXPECT_FALSE(warning.isVisible());

  TForm4 btl;
  EXPECT_EQ(btl.windowTitle(), QStringLiteral("BTL Mode"));
  EXPECT_EQ(btl.size(), QSize(722, 158));
  EXPECT_EQ(btl.WiringImage->pixmap().size(), QSize(713, 157));
  // The lamp, fader and BTL bitmaps are checked by size only.
  EXPECT_EQ(main.LampOffBitmap.size(), QSize(25, 25));
  EXPECT_EQ(main.LampOnBitmap.size(), QSize(41, 41));
  EXPECT_EQ(main.FaderBackBitmap.size(), QSize(163, 250));
  EXPECT_EQ(main.FaderKnobBitmap.size(), QSize(12, 13));
  EXPECT_EQ(main.FaderKnobHotBitmap.size(), QSize(12, 13));
  // Each BTL icon is 41x41, the same size as the lit lamp.
  for (const QPixmap& icon : main.BtlIcons) EXPECT_EQ(icon.size(), QSize(41, 41));
}

}  // namespace
}  // namespace k7310

namespace k7310 {
namespace {

// The hidden USB history: each new line is selected, the scroll range is the widest line so far plus 16 pixels, and
// only the latest lines are kept.
TEST(HistoryList, SelectsEachLineWidensToTheWidestAndKeepsTheLatest) {
  // The list has no parent, so it is tested alone, away from any window.
  App();
  HistoryList list(nullptr);
  // A fixed-pitch font makes the width of a line depend only on its length.
  EXPECT_TRUE(QFontInfo(list.font()).fixedPitch());
  // Six characters plus 64 copies of "A5 " makes 198 characters, wider than any other line added
  // here.
  const QString wide = QStringLiteral("W 00  ") + QStringLiteral("A5 ").repeated(64);
  list.AddToHistory(QStringLiteral("Arrival of DEVADUVORARAZ01 (Serial=0000002)"));
  list.AddToHistory(wide);
  list.AddToHistory(QStringLiteral("short"));
  // Each added line becomes the current one, so after three lines row 2 is selected.
  EXPECT_EQ(list.currentRow(), 2);
  // The scroll width follows the widest line, plus 16 pixels, and not the last line added.
  EXPECT_EQ(list.ScrollWidth(), list.fontMetrics().horizontalAdvance(wide) + 16);
  for (int i = 0; i < HistoryList::kHistoryLines; ++i) list.AddToHistory(QStringLiteral("line %1").arg(i));
  EXPECT_EQ(list.count(), HistoryList::kHistoryLines);
  EXPECT_EQ(list.item(0)->text(), QStringLiteral("line 0"));
  EXPECT_EQ(list.currentItem()->text(), QStringLiteral("line %1").arg(HistoryList::kHistoryLines - 1));
  // The wide line is gone from the list, yet the scroll width still comes from it: it is the
  // widest line so far, not the widest line kept.
  EXPECT_EQ(list.ScrollWidth(), list.fontMetrics().horizontalAdvance(wide) + 16);
}

}  // namespace
}  // namespace k7310
