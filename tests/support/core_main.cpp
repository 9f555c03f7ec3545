// The test main of tests without a window: a QCoreApplication (k7310_test ... APP core).
#include <QCoreApplication>

#include "tests/support/test_main.h"

int main(int argc, char** argv) { return k7310::test::RunTests<QCoreApplication>(argc, argv); }
