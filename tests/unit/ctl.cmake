# k7310ctl's argument parsing over the backend's verbs (Qt Core only).
if(TARGET k7310_ctl)
  k7310_test(test_ctl_args LABEL unit TIMEOUT 60
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctl_args_test.cpp
    LIBS k7310_ctl k7310_usb_hidapi k7310_sim_hidapi)
endif()

# The API's request reader (no Qt).
if(TARGET k7310_http)
  k7310_test(test_http_request LABEL unit TIMEOUT 60
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_request_test.cpp
    LIBS k7310_http)
endif()
