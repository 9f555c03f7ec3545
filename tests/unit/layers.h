// The layers of the source tree, and the check that every include points down: by layer (core, backend, widget kit,
// panels, main window) and by folder (the floors of the house), with the rules on editions and the demo driver. Used
// by the layer test.
#pragma once

#include <string>
#include <vector>

namespace k7310::layers {

enum class Layer {
  Core,       // protocol/, the top of eq/ channel/ presets/ device/, texts/, the simulator's model: no Qt
  Backend,    // link/ and the backend/ part of a subsystem folder: Qt Core (and Qt SerialPort), no Qt Widgets
  Kit,        // kit/: the window's widget kit
  Panel,      // the ui/ part of a subsystem folder: panels and their controllers
  Shell,      // app/: the main window, the composition root, the program
  Tool,       // ctl/: the command-line tool and its HTTP API over the backend: Qt Core, no widget kit, no window
  SimFront,   // the simulator's front-end: its program and its pseudo-terminals
  Outside,    // tests, benchmarks, anything else
};

// The layer of a path relative to the source root ("eq/ui/eq_box.cpp").
Layer LayerOf(const std::string& path);

// The floor of a path's top folder: an include goes to its own folder or to a lower floor, never to another folder of
// the same floor, so the folders form no circle. -1 for paths outside the house (tests, benchmarks).
//   0 protocol/ texts/   1 link/ sim/   2 kit/   3 eq/ device/ presets/   4 channel/   5 app/ ctl/
int FloorOf(const std::string& path);

struct SourceFile {
  std::string path;  // relative to the source root
  std::string text;
};

// One include that crosses a layer or a floor the wrong way, as "<file>: <include> (<why>)"; in a build file
// (CMakeLists.txt) one library of the house that links an edition's text table, as "<file>: <library> links
// <edition> (<why>)".
std::vector<std::string> Violations(const std::vector<SourceFile>& files);

// The project's own sources under root (C++ files of the layered folders, tests and benchmarks) and the build files
// of the layered folders.
std::vector<SourceFile> ReadTree(const std::string& root);

}  // namespace k7310::layers
