# The search bookkeeping and the port keys (the keys live with the port list, in the Qt programs' link library).
if(TARGET k7310_link)
  k7310_test(test_device_search LABEL unit TIMEOUT 30
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_search_test.cpp
    LIBS k7310_device k7310_device_api)
endif()
