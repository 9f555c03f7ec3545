# The Chinese edition's window (linked with its own text table) against the simulator.
k7310_test(test_e2e_zh LABEL e2e SLOW TIMEOUT 180 COST 27 EDITION zh
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chinese_edition_test.cpp
  LIBS k7310_window)
