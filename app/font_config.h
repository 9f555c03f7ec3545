// The system's font configuration, read on a thread of its own while the program reaches the window system.
#pragma once

#include <thread>

namespace k7310 {

// Qt's font database reads the font configuration (fontconfig's FcInit: the XML files under /etc/fonts) the first
// time a text of the window is measured, and that is a good part of the time to the first paint. Started before the
// QApplication is made, the reading runs beside the connection to the display; fontconfig keeps one configuration
// for the process, which Qt then finds made. Wait() before the first text is measured (a second reading would run
// beside this one rather than wait for it); the destructor waits too.
class FontConfigReader {
 public:
  FontConfigReader();
  ~FontConfigReader();
  FontConfigReader(const FontConfigReader&) = delete;
  FontConfigReader& operator=(const FontConfigReader&) = delete;

  void Wait();

 private:
  std::thread reader_;
};

}  // namespace k7310
