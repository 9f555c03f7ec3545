// The window needs a window system. Without one Qt prints several lines and aborts (exit code 134); the program
// says in one line what it needs and ends with exit code 1 instead.
#pragma once

#include <QString>

namespace k7310 {

// Lives while the application object is made: Qt's messages meanwhile are held back, and a fatal one (no platform
// could be started) ends the program with one line on stderr and exit code 1. Passed() hands the held messages on
// and restores the message handler.
class DisplayCheck {
 public:
  explicit DisplayCheck(const QString& program);
  ~DisplayCheck();
  void Passed();

  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;
};

}  // namespace k7310
