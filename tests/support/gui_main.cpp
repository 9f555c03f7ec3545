// The test main of tests that build the window: a QApplication, offscreen under ctest (every test that links
// k7310_window).
#include <QApplication>

#include "tests/support/test_main.h"

int main(int argc, char** argv) { return k7310::test::RunTests<QApplication>(argc, argv); }
