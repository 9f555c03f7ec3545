// Every include of the source tree points down the layers (core, backend, widget kit, panels, main window) and the
// floors of the house (protocol/ and texts/ at the bottom, app/ at the top); no library of the house carries an
// edition.
#include <gtest/gtest.h>

#include "tests/unit/layers.h"

namespace k7310::layers {
namespace {

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

TEST(Layers, TheTreeHasNoIncludeAgainstTheLayers) {
  const auto files = ReadTree(K7310_SOURCE_DIR);
  ASSERT_GT(files.size(), 50u) << "the source tree was not found at " << K7310_SOURCE_DIR;
  const auto bad = Violations(files);
  EXPECT_TRUE(bad.empty()) << Join(bad);
}

TEST(Layers, PlantedWrongIncludesAreFound) {
  const struct {
    const char* file;
    const char* text;
  } planted[] = {
      {"protocol/parser.cpp", "#include <QString>\n"},                      // Qt in the core
      {"eq/scales.cpp", "#include \"backend/device_backend.h\"\n"},           // core -> backend
      {"backend/device_backend.cpp", "#include <QWidget>\n"},                 // widgets in the backend
      {"device/backend/device_search.cpp", "#include \"kit/regions.h\"\n"},  // backend -> window
      {"eq/ui/eq_box.cpp", "#include \"app/form1.h\"\n"},                  // panel -> main window
      {"channel/ui/gain_panel.cpp", "#include \"link/serial_link.h\"\n"},  // panel -> backend internals
      {"kit/panel_frame.cpp", "#include \"eq/ui/eq_box.h\"\n"},        // kit -> panel
      {"tests/unit/x_test.cpp", "#include \"sim/pty_bus.h\"\n"},           // the simulator's front-end
      {"link/usb_platform.cpp", "#include \"sim/hidapi/sim_usb_control.h\"\n"},  // the simulated USB library
      {"protocol/frame.cpp", "#include \"eq/scales.h\"\n"},            // the protocol reads no equaliser
      {"kit/edit_commit.cpp", "#include \"eq/number_text.h\"\n"},      // the kit includes no area above it
      {"link/port_list.h", "#include \"device/port_keys.h\"\n"},       // the link includes no area above it
      {"link/serial_link.cpp", "#include \"backend/device_backend.h\"\n"},  // the transports know no backend
      {"eq/filters.cpp", "#include \"channel/gain.h\"\n"},             // an area includes none above it
      {"device/search.cpp", "#include \"presets/groups.h\"\n"},        // nor one of its own floor (no circle)
      {"app/form1.cpp", "#include \"texts/editions.h\"\n"},            // the window names no edition
      {"app/controller_app.cpp", "#include \"app/demo_options.h\"\n"},  // the demo driver, outside main
      {"app/CMakeLists.txt",                                             // the window library carries an edition
       "add_library(k7310_window STATIC form1.cpp)\ntarget_link_libraries(k7310_window PUBLIC\n  Qt6::Widgets\n"
       "  k7310_texts_en)\n"},
      {"ctl/commands.cpp", "#include \"kit/dialogs.h\"\n"},           // the tool uses no widget kit
      {"ctl/commands.cpp", "#include \"presets/ui/groups_box.h\"\n"},  // nor a panel
      {"ctl/commands.cpp", "#include \"app/form1.h\"\n"},             // nor the window
      {"ctl/output.cpp", "#include <QWidget>\n"},                       // nor Qt Widgets
      {"app/form1.cpp", "#include \"ctl/output.h\"\n"},               // and the window does not include the tool
      {"kit/CMakeLists.txt",                                             // so does the kit, by an edition's table
       "add_library(k7310_kit STATIC a.cpp) # k7310_texts_en\ntarget_link_libraries(k7310_kit k7310_texts_zh_table)\n"},
  };
  for (const auto& p : planted) {
    const auto bad = Violations({{p.file, p.text}});
    EXPECT_EQ(bad.size(), 1u) << p.file << ": " << p.text;
  }
  // And what is allowed stays allowed.
  const auto good = Violations({{"eq/ui/eq_box.cpp", "#include \"backend/device_backend.h\"\n#include <QWidget>\n"},
                                {"link/port_list.cpp", "#include \"link/port_keys.h\"\n#include <QFileInfo>\n"},
                                {"eq/scales.h", "#include \"protocol/value_tables.h\"\n"},
                                {"channel/ui/gain_controller.cpp", "#include \"eq/scales.h\"\n"},
                                {"kit/group_name_text.cpp", "#include \"texts/texts.h\"\n"},
                                {"texts/edition_en.cpp", "#include \"texts/editions.h\"\n"},
                                {"tests/unit/texts_test.cpp", "#include \"texts/editions.h\"\n"},
                                {"app/main.cpp", "#include \"app/demo_options.h\"\n"},
                                {"bench/bare_window.cpp", "#include \"app/demo_options.h\"\n"},
                                {"app/CMakeLists.txt",
                                 "add_library(k7310_window STATIC form1.cpp)\n"
                                 "add_executable(controller_en main.cpp)\n"
                                 "target_link_libraries(controller_en PRIVATE k7310_window k7310_texts_en)\n"},
                                {"texts/CMakeLists.txt",
                                 "add_library(k7310_texts_en OBJECT edition_en.cpp)\n"
                                 "target_link_libraries(k7310_texts_en PUBLIC k7310_texts_en_table)\n"},
                                {"app/main.cpp", "#include \"link/serial_link.h\"\n"},
                                {"ctl/commands.cpp", "#include \"link/serial_link.h\"\n#include \"eq/scales.h\"\n"
                                                     "#include <QCommandLineParser>\n"},
                                {"sim/main.cpp", "#include \"sim/pty_bus.h\"\n"},
                                {"tests/e2e/usb_test.cpp", "#include \"sim/hidapi/sim_usb_control.h\"\n"},
                                {"sim/hidapi/sim_hidapi.cpp", "#include \"sim/usb_personality.h\"\n"}});
  EXPECT_TRUE(good.empty()) << Join(good);
}

TEST(Layers, PathsFallIntoTheirLayers) {
  EXPECT_EQ(LayerOf("protocol/frame.h"), Layer::Core);
  EXPECT_EQ(LayerOf("eq/scales.cpp"), Layer::Core);
  EXPECT_EQ(LayerOf("eq/ui/eq_box.cpp"), Layer::Panel);
  EXPECT_EQ(LayerOf("device/backend/device_search.h"), Layer::Backend);
  EXPECT_EQ(LayerOf("link/link.h"), Layer::Backend);
  EXPECT_EQ(LayerOf("backend/device_backend.h"), Layer::Backend);
  EXPECT_EQ(LayerOf("kit/dialogs.h"), Layer::Kit);
  EXPECT_EQ(LayerOf("kit/number_text.h"), Layer::Kit);
  EXPECT_EQ(LayerOf("app/form1.h"), Layer::Shell);
  EXPECT_EQ(LayerOf("ctl/commands.cpp"), Layer::Tool);
  EXPECT_EQ(LayerOf("sim/processor.cpp"), Layer::Core);
  EXPECT_EQ(LayerOf("sim/pty_bus.cpp"), Layer::SimFront);
  EXPECT_EQ(LayerOf("sim/usb_personality.cpp"), Layer::Core);
  EXPECT_EQ(LayerOf("sim/hidapi/sim_hidapi.cpp"), Layer::SimFront);
}

TEST(Layers, FoldersStandOnTheirFloors) {
  EXPECT_LT(FloorOf("protocol/frame.h"), FloorOf("eq/scales.h"));
  EXPECT_LT(FloorOf("texts/texts.h"), FloorOf("kit/ui_text.h"));
  EXPECT_LT(FloorOf("link/port_keys.h"), FloorOf("device/search.h"));
  EXPECT_LT(FloorOf("link/serial_link.h"), FloorOf("backend/device_backend.h"));
  EXPECT_LT(FloorOf("backend/device_backend.h"), FloorOf("kit/busy_line.h"));
  EXPECT_LT(FloorOf("backend/operation.h"), FloorOf("presets/backend/group_actions.h"));
  EXPECT_LT(FloorOf("kit/number_text.h"), FloorOf("eq/ui/band_editor.h"));
  EXPECT_LT(FloorOf("eq/scales.h"), FloorOf("channel/ui/gain_controller.h"));
  EXPECT_LT(FloorOf("channel/ui/channel_strip.h"), FloorOf("app/form1.h"));
  EXPECT_EQ(FloorOf("ctl/commands.cpp"), FloorOf("app/form1.h"));
  EXPECT_EQ(FloorOf("tests/unit/layers.cpp"), -1);
  EXPECT_EQ(FloorOf("bench/eq_drag.cpp"), -1);
}

}  // namespace
}  // namespace k7310::layers
