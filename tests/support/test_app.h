// The test program's application. The test main (test_main.h) makes it before the first test and ends it after the
// last, before the exit handlers, so no test makes one of its own and none outlives Qt's statics.
#pragma once

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace k7310::test {

// A QApplication in a test that builds the window, a QCoreApplication in the others.
inline QCoreApplication& App() {
  QCoreApplication* const app = QCoreApplication::instance();
  if (!app) {
    // A test of Qt that links no test main of tests/support: k7310_test gives one by its APP argument.
    std::fputs("no application: this test program links no test main with an application\n", stderr);
    std::abort();
  }
  return *app;
}

}  // namespace k7310::test
