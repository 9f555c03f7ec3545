# The text tables of the editions (no Qt).
k7310_test(test_texts LABEL unit TIMEOUT 30
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/texts_test.cpp
  LIBS k7310_texts_en k7310_texts_zh_table)
