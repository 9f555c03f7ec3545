// The one main of the test programs: Google Test reads its switches first, the application takes the rest and
// lives for the whole run. It ends when main returns, before the exit handlers: input devices registered by
// synthesized mouse and key events, and the edition's face in the font database, are Qt statics that the exit
// handlers would take down first.
#pragma once

#include <gtest/gtest.h>

namespace k7310::test {

template <typename Application>
int RunTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application app(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace k7310::test
