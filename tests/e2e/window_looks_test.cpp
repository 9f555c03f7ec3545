// How the main window looks: every text fits its control in every panel, the status bar and the port list show a
// port's name whole or elided (never cut off) in every edition, the strip's icons match, and the client area stays
// where it is when the menus come back after the start-up sweep.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QToolButton>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/controller_app.h"
#include "app/form1.h"
#include "app/form_disconnected.h"
#include "kit/button_color.h"
#include "kit/edition_fonts.h"
#include "kit/elided_text.h"
#include "kit/ui_text.h"
#include "app/device_view.h"
#include "presets/ui/groups_box.h"
#include "tests/e2e/scripted_dialogs.h"
#include "texts/editions.h"
#include "texts/texts.h"
#include "tests/support/test_app.h"

namespace k7310 {
namespace {

using test::App;

// The widest line of a text in a font; every line of a multi-line caption has to fit.
int TextWidth(const QFont& font, const QString& text) {
  const QFontMetrics fm(font);
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// Width left for the text inside a control: its size minus frame, border, padding and margins, as its style draws it.
int LabelRoom(const QLabel* l) {
  int indent = l->indent();
  if (indent < 0) indent = l->frameWidth() > 0 ? QFontMetrics(l->font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  return l->contentsRect().width() - 2 * l->margin() - indent;
}

int PushButtonRoom(const QPushButton* b) {
  if (dynamic_cast<const FaceButton*>(b)) return FaceButton::TextRect(b->rect()).width();
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
  if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
  if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
}

int ToolButtonRoom(const QToolButton* b) {
  return b->width() - 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

int ComboRoom(const QComboBox* c) {
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.editable = c->isEditable();
  opt.frame = c->hasFrame();
  const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
  return field.width() - 2;  // the label is drawn one pixel in from each side of the field
}

int LineEditRoom(const QLineEdit* e) {
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
  const QMargins m = e->textMargins();
  return r.width() - m.left() - m.right() - 4;  // QLineEdit keeps two pixels free on each side
}

// The title starts where the style puts it and has to end before the box's right border.
int GroupTitleRoom(const QGroupBox* g) {
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  opt.textAlignment = g->alignment();
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  return g->width() - 1 - label.left();
}

struct Overflow {
  QString where;  // objectName, and the item for list entries
  QString text;
  int need;
  int room;
};

void CheckText(std::vector<Overflow>& out, const QWidget* w, const QString& where, const QString& text, int room) {
  if (text.isEmpty()) return;
  const int need = TextWidth(w->font(), text);
  if (need > room) out.push_back({where, text, need, room});
}

// The hidden port lists only hold fresh lists for comparison; the shown one (RzComboBox1) is checked as any list.
bool IsHiddenPortList(const QWidget* w) {
  static const QStringList names = {QStringLiteral("RzComboBox7"), QStringLiteral("RzComboBox8")};
  return names.contains(w->objectName());
}

void CheckWidget(std::vector<Overflow>& out, const QWidget* w) {
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  // It keeps its whole text and shows what fits.
  if (const auto* e = dynamic_cast<const ElidedLabel*>(w)) {
    CheckText(out, w, name, e->ShownText(), LabelRoom(e));
  } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->pixmap().isNull()) CheckText(out, w, name, l->text(), LabelRoom(l));
  } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
    CheckText(out, w, name, b->text(), PushButtonRoom(b));
  } else if (const auto* t = qobject_cast<const QToolButton*>(w)) {
    if (t->arrowType() == Qt::NoArrow) CheckText(out, w, name, t->text(), ToolButtonRoom(t));
  } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
    if (IsHiddenPortList(w)) return;
    for (int i = 0; i < c->count(); ++i) {
      CheckText(out, w, name + QStringLiteral(" item %1").arg(i), c->itemText(i), ComboRoom(c));
    }
  } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
    CheckText(out, w, name, e->text(), LineEditRoom(e));
  } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
    CheckText(out, w, name + QStringLiteral(" title"), g->title(), GroupTitleRoom(g));
  }
}

// A label is as wide as its text when it sizes itself; then what matters is that its text does not run under the
// control beside it. Trailing spaces show nothing and may lie under a neighbour.
void CheckNeighbours(std::vector<Overflow>& out, const QLabel* l) {
  if (!l->pixmap().isNull() || l->text().trimmed().isEmpty() || !l->parentWidget()) return;
  QString ink = l->text();
  while (!ink.isEmpty() && ink.back().isSpace()) ink.chop(1);
  const QRect inLabel = l->style()->itemTextRect(QFontMetrics(l->font()), l->contentsRect(),
                                                 static_cast<int>(l->alignment()), true, ink);
  const QRect inkRect = inLabel.translated(l->pos());
  for (const QObject* o : l->parentWidget()->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(o);
    if (!sibling || sibling == l || !sibling->isVisible()) continue;
    // Pictures the texts stand on (the fader, the delay background) are meant to lie behind them.
    if (const auto* picture = qobject_cast<const QLabel*>(sibling); picture && !picture->pixmap().isNull()) continue;
    if (sibling->geometry().intersects(inkRect)) {
      out.push_back({l->objectName() + QStringLiteral(" runs under ") + sibling->objectName(), ink,
                     inkRect.width(), sibling->x() - inkRect.x()});
    }
  }
}

// A control that sticks out of its parent is cut off there, however wide it is.
void CheckInsideParent(std::vector<Overflow>& out, const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent || parent->isWindow()) return;
  QString text = w->property("text").toString();
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  if (text.isEmpty() || parent->rect().contains(w->geometry())) return;
  out.push_back({w->objectName() + QStringLiteral(" sticks out of ") + parent->objectName(), text,
                 w->geometry().right() + 1, parent->width()});
}

// Every visible widget of the window as it stands now.
std::vector<Overflow> Overflows(const QWidget* window) {
  std::vector<Overflow> out;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    CheckWidget(out, w);
    CheckInsideParent(out, w);
    if (const auto* l = qobject_cast<const QLabel*>(w)) CheckNeighbours(out, l);
  }
  return out;
}

std::string Describe(const std::vector<Overflow>& found) {
  std::ostringstream s;
  for (const Overflow& o : found) {
    s << "\n  " << o.where.toStdString() << ": \"" << o.text.toStdString() << "\" needs " << o.need << " px, has "
      << o.room;
  }
  return s.str();
}

class LooksTest : public ::testing::Test {
 protected:
  LooksTest() {
    App();
    form = std::make_unique<TForm1>(dialogs);
    form->show();
  }
  ~LooksTest() override { dialogs.Verify(); }

  // What the end of the start-up sweep shows.
  void Ready() {
    form->GroupBox1->show();
    form->GroupBox2->show();
    form->GroupBox3->show();
    form->RzGroupBox3->hide();
    form->N112->setVisible(true);
    form->N6->setVisible(true);
  }

  void ExpectAllFit(const char* state) {
    const std::vector<Overflow> found = Overflows(form.get());
    EXPECT_TRUE(found.empty()) << "texts wider than their controls with " << state << ":" << Describe(found);
  }

  test::ScriptedDialogs dialogs;
  std::unique_ptr<TForm1> form;
};

TEST_F(LooksTest, EveryTextFitsWithEveryPanelOpen) {
  ExpectAllFit("the ID check box of the start-up");
  Ready();
  ExpectAllFit("the window ready");

  // Every panel button of the strip, so that every channel's panel title is seen.
  ChannelStrip* s = form->GroupBox1;
  std::vector<QPushButton*> openers;
  for (auto* b : s->EqButtons) openers.push_back(b);
  for (auto* b : s->DelayButtons) openers.push_back(b);
  for (auto* b : s->GainButtons) openers.push_back(b);
  for (auto* b : s->LimiterButtons) openers.push_back(b);
  openers.push_back(s->RzButton11);
  for (QPushButton* b : openers) {
    b->click();
    ExpectAllFit(qPrintable(b->objectName() + QStringLiteral(" clicked")));
  }
  form->Panels.ClosePanel();

  form->Panels.ShowSearchResult();
  ExpectAllFit("the search result box");
  form->Panels.ClosePanel();

  // The boxes that other parts of the program show.
  const std::vector<std::pair<const char*, QWidget*>> boxes = {
      {"the BTL box", form->rzgrpbx_btl},
      {"the initial-data box", form->RzGroupBox16},
      {"the progress box", form->RzGroupBox1},
      {"the search progress box", form->RzGroupBox3},
  };
  for (const auto& [state, box] : boxes) {
    box->show();
    ExpectAllFit(state);
    box->hide();
  }
}

// Every character of the edition's texts is drawn from the window's own face or from the edition's face that the
// program carries, never from a font the system happens to have (a text added without a rebuild of the face, or a
// face cut from the wrong texts, fails here).
TEST_F(LooksTest, EveryCharacterOfTheTextsIsInTheWindowFaceOrTheEditionFace) {
  const QRawFont window = QRawFont::fromFont(QFont(QStringLiteral("Liberation Sans")));
  const QRawFont edition = QRawFont::fromFont(QFont(QString::fromLatin1(kEditionFace)));
  ASSERT_TRUE(edition.isValid());
  ASSERT_EQ(edition.familyName(), QString::fromLatin1(kEditionFace)) << "the program carries no edition face";
  ASSERT_EQ(window.familyName(), QStringLiteral("Liberation Sans"));
  QString missing;
  for (const TextEntry& e : TextEntries(Texts()))
    for (const char32_t c : Ui(*e.value).toUcs4())
      if (c >= 0x20 && !window.supportsCharacter(c) && !edition.supportsCharacter(c) &&
          !missing.contains(QString::fromUcs4(&c, 1)))
        missing += QString::fromUcs4(&c, 1);
  EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
  // The window asks for its face and falls back to the edition's first.
  const QStringList fallbacks = QFont::substitutes(QStringLiteral("Liberation Sans"));
  EXPECT_EQ(fallbacks.value(0).compare(QString::fromLatin1(kEditionFace), Qt::CaseInsensitive), 0)
      << fallbacks.join(QLatin1Char(',')).toStdString();
}

TEST_F(LooksTest, RunTimeTextsFitAtTheirWidest) {
  Ready();
  const UiTexts& t = Texts();
  ToolsColumn* tools = form->GroupBox3;
  struct Case {
    QLabel* label;
    QString text;
  } cases[] = {
      {tools->RzLabel32, AttenuationReadout(123)},
      {tools->RzLabel32, AttenuationReadout(255)},
      {tools->RzLabel29, TemperatureReadout(0)},
      {tools->RzLabel29, TemperatureReadout(30)},
      {form->GroupBox2->RzGroupBox4->RzLabel14, LastLoadedGroupText(20)},
      {form->GroupBox2->RzGroupBox4->RzLabel14, LastLoadedGroupText(4)},
      {form->GroupBox1->Label1, QStringLiteral("-60.0 dB")},
      {form->RzGroupBox2->RzLabel6, Ui(t.SearchResultNone)},
  };
  std::vector<Overflow> found;
  for (const Case& c : cases) {
    c.label->setText(c.text);
    // A label the edition hides (the Chinese edition's last-group label) is filled but takes no room.
    if (c.label->isHidden()) continue;
    CheckWidget(found, c.label);
    CheckInsideParent(found, c.label);
    CheckNeighbours(found, c.label);
  }
  EXPECT_TRUE(found.empty()) << Describe(found);
}

// Every edition's text table. The status bar and the port list are the same controls in every edition; what differs
// is the text around a port's name. A new edition is one row here (its table library linked in window.cmake).
struct Edition {
  const char* name;
  const UiTexts& (*table)();
  int saveRowTop;  // of the group box's save row, its four controls on one line
};
const Edition kEditions[] = {
    {"English", EnglishTexts, 41},
    {"Chinese", ChineseTexts, 47},
};

// Ports as a machine names them: short, the demo's link in a private folder, a serial adapter by its id, one far
// longer than the window, and names wider than the narrow list.
const char* const kPortPaths[] = {
    "/dev/ttyUSB0",
    "/dev/pts/12",
    "/tmp/k7310-demo.dr6Rzw/k7310",
    "/tmp/k7310-link",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3Q1-if00-port0",
    "/run/user/1000/k7310/a-folder-of-a-folder-of-a-folder/yet-another-folder-of-folders/and-one-more-below-it/"
    "the-last-folder-before-the-port-of-a-unit-in-the-rack/k7310",
};

// A text shown in place of a longer one keeps the start and the end around an ellipsis.
void CheckElided(std::vector<Overflow>& out, const QString& where, const QString& whole, const QString& shown,
                 int room) {
  if (shown == whole) return;
  const qsizetype cut = shown.indexOf(QChar(0x2026));
  if (cut > 0 && whole.startsWith(shown.left(cut)) && whole.endsWith(shown.mid(cut + 1)) && cut + 1 < shown.size())
    return;
  const QString what = where + QStringLiteral(" neither whole nor elided in the middle: \"") + whole + QLatin1Char('"');
  out.push_back({what, shown, 0, room});
}

class EditionLooksTest : public LooksTest, public ::testing::WithParamInterface<Edition> {};

TEST_P(EditionLooksTest, TheStatusBarShowsAPortsPathWholeOrElided) {
  Ready();
  const UiTexts& t = GetParam().table();
  ElidedLabel* panel = form->StatusPanel0;
  std::vector<Overflow> found;
  std::vector<QString> texts = {Ui(t.StatusDesign), Ui(t.StatusDisconnected)};
  for (const char* path : kPortPaths) texts.push_back(Ui(t.StatusConnected) + QString::fromUtf8(path));
  for (const QString& text : texts) {
    panel->setText(text);
    CheckWidget(found, panel);
    CheckElided(found, QStringLiteral("StatusPanel0"), text, panel->ShownText(), LabelRoom(panel));
  }
  EXPECT_TRUE(found.empty()) << Describe(found);
  // The path of a port in a private folder (the demo's) is shown whole: the only panel spans the bar.
  panel->setText(Ui(t.StatusConnected) + QString::fromUtf8(kPortPaths[2]));
  EXPECT_EQ(panel->ShownText(), panel->text());
  EXPECT_GE(panel->width(), form->width() * 9 / 10);
}

// The port list shows no text of an edition, in a font of its own: one look serves every edition.
TEST_F(LooksTest, ThePortListShowsEachNameWholeOrElided) {
  Ready();
  QStringList paths;
  for (const char* path : kPortPaths) paths << QString::fromUtf8(path);
  // The program's own port list, filled from these paths; nothing is opened.
  TForm_Disconnected warning(form.get());
  ControllerApp app(*form, warning, dialogs);
  app.backend.SetPortSource([paths] { return paths; });
  app.backend.Start();
  app.connection.Start();
  QComboBox* list = form->GroupBox2->RzComboBox1;
  ASSERT_EQ(list->count(), paths.size());
  std::vector<Overflow> found;
  CheckWidget(found, list);
  for (int i = 0; i < list->count(); ++i) {
    const QString path = list->itemData(i, Qt::ToolTipRole).toString();
    EXPECT_EQ(path, app.backend.Ports().Paths()[i]);  // the open list and the tooltip show it whole
    CheckElided(found, QStringLiteral("RzComboBox1 item %1").arg(i), PortList::ShortName(path), list->itemText(i),
                ComboRoom(list));
  }
  EXPECT_TRUE(found.empty()) << Describe(found);
  // The names that fit are shown as they are.
  EXPECT_EQ(list->itemText(static_cast<int>(paths.indexOf(QStringLiteral("/dev/ttyUSB0")))), QStringLiteral("ttyUSB0"));
}

// The window of the edition this test links: the group box's save row stands on one top.
TEST_F(LooksTest, TheSaveRowStandsOnOneLine) {
  const Edition* linked = nullptr;
  for (const Edition& e : kEditions)
    if (&e.table() == &Texts()) linked = &e;
  ASSERT_NE(linked, nullptr) << "an edition without a row in kEditions";
  const GroupsBox& g = *form->GroupBox2->RzGroupBox4;
  for (const QWidget* w : std::initializer_list<const QWidget*>{g.RzLabel75, g.RzComboBox11, g.RzEdit1, g.RzButton10})
    EXPECT_EQ(w->y(), linked->saveRowTop) << linked->name << " " << w->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionLooksTest, ::testing::ValuesIn(kEditions),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

// The part of a rendered widget that differs from its corner pixel.
QRect DrawnExtent(QWidget* w) {
  const QImage img = w->grab().toImage();
  const QRgb background = img.pixel(0, 0);
  QRect extent;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) != background) extent |= QRect(x, y, 1, 1);
    }
  }
  return extent;
}

TEST_F(LooksTest, TheFourStripIconsAreDrawnAtOneSize) {
  Ready();
  ChannelStrip* s = form->GroupBox1;
  const QRect main = DrawnExtent(s->MainIcon);
  ASSERT_FALSE(main.isEmpty());
  // Not a speck: the icon fills most of its place.
  EXPECT_GE(main.width(), s->MainIcon->width() / 2);
  EXPECT_GE(main.height(), s->MainIcon->height() / 2);
  for (QLabel* icon : {s->HighIcon, s->Image1, s->LowIcon}) {
    EXPECT_EQ(icon->size(), s->MainIcon->size()) << icon->objectName().toStdString();
    EXPECT_EQ(DrawnExtent(icon), main) << icon->objectName().toStdString();
  }
  // A bridged Mid row shows its mode under an icon of the same width.
  s->Image1->setPixmap(form->BtlIcons[1]);
  EXPECT_EQ(DrawnExtent(s->Image1).width(), main.width());
}

TEST_F(LooksTest, TheClientAreaStaysPutWhenTheMenusReturn) {
  // During the start-up sweep the menus File and Help are hidden.
  QApplication::processEvents();
  const QPoint during = form->Client->mapTo(form.get(), QPoint(0, 0));
  const QSize sizeDuring = form->Client->size();
  EXPECT_GT(during.y(), 0) << "the menu bar lost its height";

  form->N112->setVisible(true);
  form->N6->setVisible(true);
  QApplication::processEvents();
  EXPECT_TRUE(form->menuBar()->isVisible());
  EXPECT_EQ(form->Client->mapTo(form.get(), QPoint(0, 0)), during);
  EXPECT_EQ(form->Client->size(), sizeDuring);

}

TEST_F(LooksTest, AButtonShowsItsFaceColourAndItsState) {
  FaceButton button(form->Client);
  button.setGeometry(0, 0, 41, 21);
  button.setText(QStringLiteral("Mute"));
  const QPoint inside(3, 3), topLeft(0, 0), bottomRight(40, 20);
  const QColor grey(128, 128, 128), insetDark(64, 64, 64), insetLight(96, 96, 96);
  struct Case {
    const char* what;
    QColor face;
    bool hot, down, enabled;
    QColor inside, topLeft, bottomRight;
  };
  const Case cases[] = {
      {"normal", kButtonNormal, false, false, true, kButtonNormal, grey, grey},
      {"red", kButtonRed, false, false, true, kButtonRed, grey, grey},
      {"under the mouse", kButtonRed, true, false, true, kButtonOpen, grey, grey},
      {"under the mouse, disabled", kButtonGreen, true, false, false, kButtonGreen, grey, grey},
      {"pressed", kButtonGreen, false, true, true, kButtonGreen, insetDark, insetLight},
      {"pressed under the mouse", kButtonNormal, true, true, true, kButtonOpen, insetDark, insetLight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetButtonColor(&button, c.face);
    EXPECT_EQ(ButtonColor(&button), c.face);
    button.setAttribute(Qt::WA_UnderMouse, c.hot);
    button.setDown(c.down);
    button.setEnabled(c.enabled);
    const QImage img = button.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(inside)), c.inside);
    EXPECT_EQ(QColor(img.pixel(topLeft)), c.topLeft);
    EXPECT_EQ(QColor(img.pixel(bottomRight)), c.bottomRight);
  }
}

}  // namespace
}  // namespace k7310
