# The widget kit's parts that need no window: group names in the edition's code page (Qt programs only).
if(TARGET k7310_kit)
  k7310_test(test_group_name_text LABEL unit TIMEOUT 30
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/group_name_text_test.cpp
    LIBS k7310_kit k7310_texts_en)
endif()
