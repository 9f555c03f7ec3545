# The group files of the presets: lines, checks and text (standard C++ only).
k7310_test(test_presets LABEL unit TIMEOUT 60
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets_test.cpp
  LIBS k7310_presets)
