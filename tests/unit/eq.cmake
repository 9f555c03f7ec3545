k7310_test(test_scales LABEL unit TIMEOUT 30
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scales_test.cpp
  LIBS k7310_eq k7310_channel)
# The edits' number text is the widget kit's (Qt programs only).
if(TARGET k7310_kit)
  k7310_test(test_number_text LABEL unit TIMEOUT 30
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_text_test.cpp
    LIBS k7310_kit k7310_eq)
endif()
k7310_test(test_eq_response LABEL unit TIMEOUT 30
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eq_response_test.cpp
  LIBS k7310_eq)
k7310_test(test_rew_import LABEL unit TIMEOUT 60 COST 1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rew_import_test.cpp
  LIBS k7310_eq)
target_compile_definitions(test_rew_import PRIVATE K7310_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
