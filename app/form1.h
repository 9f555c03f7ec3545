// The main window TForm1: a fixed 750 x 753 window composed of the top bar, the tools column, the channel strip,
// the editing panels, the progress box and the status bar. The panels own their controls; the controllers reach
// them through the public members below, which carry the designer names.
//
// The window can be built in two steps, so that it is on the screen sooner: first what shows while the start-up
// sweep runs (the menu bar, the sweep's progress box, the status bar), then, once that has been painted, everything
// else, all of it hidden until the sweep ends (BuildRest). Both ways give the same window.
#pragma once

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>

#include <array>
#include <functional>

#include "kit/elided_text.h"
#include "kit/panel_frame.h"
#include "kit/history_list.h"
#include "kit/regions.h"
#include "app/progress_box.h"
#include "app/tools_column.h"
#include "app/top_bar.h"
#include "channel/ui/channel_strip.h"
#include "channel/ui/delay_panel.h"
#include "channel/ui/gain_panel.h"
#include "channel/ui/limiter_panel.h"
#include "device/ui/btl_box.h"
#include "device/ui/search_boxes.h"
#include "device/ui/temperature_panel.h"
#include "eq/ui/eq_box.h"
#include "presets/ui/initial_data_box.h"

namespace k7310 {

class Dialogs;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 750;
  static constexpr int kHeight = 753;
  // Fixed places of the editing area, below the strip.
  static constexpr int kEditAreaX = 7;
  static constexpr int kEditAreaY = 232;

  // Whole: every part at once. FirstPaintFirst: only what the first paint shows; BuildRest adds the rest.
  enum class Build { Whole, FirstPaintFirst };

  explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
  // beforeFirstText, when given, is called once before the window measures its first text: the controls that measure
  // none (the menus, the status bar) are made before it. (The program waits there for the font configuration it
  // reads meanwhile.)
  TForm1(Dialogs& dialogs, Build build, const std::function<void()>& beforeFirstText = {}, QWidget* parent = nullptr);

  // Builds the regions, panels and pictures that a FirstPaintFirst window left out (once; nothing when built Whole).
  // Nothing of it is visible until the start-up sweep ends.
  void BuildRest();
  bool Built() const { return GroupBox2 != nullptr; }

  // The font of the window and all its controls.
  static QFont WindowFont();

  Dialogs& dialogs() const { return dialogs_; }

  // The client area below the menu bar; every region is placed in its coordinates.
  QWidget* Client = nullptr;

  // Regions.
  TopBar* GroupBox2 = nullptr;
  ToolsColumn* GroupBox3 = nullptr;
  ChannelStrip* GroupBox1 = nullptr;
  EqBox* RzGroupBox8 = nullptr;
  SearchResultBox* RzGroupBox2 = nullptr;
  SearchProgressBox* RzGroupBox3 = nullptr;
  TemperaturePanel* RzGroupBox13 = nullptr;
  ProgressBox* RzGroupBox1 = nullptr;
  // Floating panels.
  GainPanel* RzGroupBox5 = nullptr;
  DelayPanel* RzGroupBox6 = nullptr;
  LimiterPanel* RzGroupBox7 = nullptr;
  InitialDataBox* RzGroupBox16 = nullptr;
  BtlBox* rzgrpbx_btl = nullptr;
  // A box of the design without controls of its own; never shown (it came with the EQ box, which no longer opens
  // unasked when a USB device is in use).
  QWidget* RzGroupBox12 = nullptr;
  // The USB diagnostics, hidden: the device list, the history of arrivals, removals, written reports and errors,
  // and the status label.
  QListWidget* DevListBox = nullptr;
  HistoryList* HistoryListBox = nullptr;
  QLabel* lbl_usbhid = nullptr;

  QStatusBar* StatusBar1 = nullptr;
  ElidedLabel* StatusPanel0 = nullptr;  // the first (and only) panel, as wide as the bar

  // Menus. A menu's QAction is its entry in the menu bar (hide or disable it to hide or disable the menu).
  QAction* N112;  // "File"
  QAction* N10;   // "Exit"
  // A group file opened with no unit (presets/ui/group_document_controller.h).
  QAction* FileOpen1;
  QAction* FileSave1;
  QAction* FileSaveAs1;
  QAction* FileClose1;
  QAction* FileSend1;
  QAction* N6;    // "Help"
  QAction* EditMenu;     // "Edit"
  QAction* UndoItem;     // "Undo <step>", Ctrl+Z
  QAction* RedoItem;     // "Redo <step>", Ctrl+Shift+Z and Ctrl+Y
  QAction* HistoryItem;  // "History...": the list of steps, to jump back in
  QAction* N9;    // "Version"
  QAction* BTL1;  // "About BTL", hidden; null in an edition without it
  // Menus that are never visible.
  QAction* N1;
  QAction* N2;
  QAction* N111;
  QAction* N3;
  QAction* N201;
  QAction* N4;
  QAction* N5;  // "设备连接"
  QAction* N7;  // "连接", holds the COM items
  std::array<QAction*, 40> ComItems;  // "Com1", "COM2" .. "COM40"
  QAction* N12;  // "设备号"
  std::array<QAction*, 38> DeviceNumberItems;
  QAction* N8;  // "断开"
  QAction* N15;
  QAction* N16;
  QAction* N11;
  QAction* ID1;  // full device search
  QAction* N14;  // show the search result

  // Pictures copied at start.
  QPixmap FaderBackBitmap;
  QPixmap FaderKnobBitmap;
  QPixmap FaderKnobHotBitmap;
  QPixmap LampOffBitmap;
  QPixmap LampOnBitmap;
  std::array<QPixmap, 3> BtlIcons;  // normal, Low-Mid, High-Mid

  PanelFrame Panels;
  Regions regions;

  // Menu handlers.
  void N10Click();  // Exit: closes the window
  void N9Click();   // Version

 private:
  void BuildFirstPaint(const std::function<void()>& beforeFirstText);
  void BuildMenus();
  void BuildPanelTable();
  void StartUp();

  Dialogs& dialogs_;
};

}  // namespace k7310
