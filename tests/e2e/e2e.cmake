# End-to-end tests: the real window offscreen against k7310-sim on a pseudo-terminal. One executable per area so
# that the long cases run side by side.
# Each case with its usual time in seconds; those of 20 s and more wait on the unit's real pace (label slow).
set(_e2e_cases startup 6 connect 23 search 3 serial_link 1 ports 8 eq 20 device_settings 20 channel 47 usb 24 busy 3
    undo 30)
while(_e2e_cases)
  list(POP_FRONT _e2e_cases _case _cost)
  set(_slow)
  if(_cost GREATER_EQUAL 20)
    set(_slow SLOW)
  endif()
  k7310_test(test_e2e_${_case} LABEL e2e ${_slow} TIMEOUT 120 COST ${_cost}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_case}_test.cpp
    LIBS k7310_window)
endwhile()
# The presets: the quick cases in one test; the transfers of all groups and the real-time time-outs (10 s, 16 s) in
# tests of their own, run side by side from the same executable.
k7310_test(test_e2e_presets LABEL e2e SLOW TIMEOUT 180 COST 49
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets_test.cpp
  LIBS k7310_window
  ARGS --gtest_filter=-PresetsAllGroups.*:PresetsTimeOut.*)
k7310_test(test_e2e_presets_all_groups LABEL e2e SLOW TIMEOUT 180 COST 52 EXECUTABLE test_e2e_presets
  ARGS --gtest_filter=PresetsAllGroups.*)
k7310_test(test_e2e_presets_time_outs LABEL e2e SLOW TIMEOUT 180 COST 31 EXECUTABLE test_e2e_presets
  ARGS --gtest_filter=PresetsTimeOut.*)
# The USB test reaches into the simulated processor's model (a unit's readings, its frame log).
target_link_libraries(test_e2e_usb PRIVATE k7310_sim_model)

k7310_test(test_block_view LABEL unit TIMEOUT 60
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_view_test.cpp
  LIBS k7310_window)
# The text fit of every window and panel, in each edition.
foreach(_edition en zh)
  set(_name test_window_looks)
  if(NOT _edition STREQUAL "en")
    set(_name test_window_looks_${_edition})
  endif()
  k7310_test(${_name} LABEL unit TIMEOUT 60 EDITION ${_edition}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_looks_test.cpp
    LIBS k7310_window k7310_texts_en_table k7310_texts_zh_table)
endforeach()
# The band table and the crossover controls on the offscreen window; frames queue without a link.
k7310_test(test_eq_editor LABEL unit TIMEOUT 60
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eq_editor_test.cpp
  LIBS k7310_window)

# The device backend without a window, against the simulator (links Qt Core only).
k7310_test(test_e2e_headless LABEL e2e SLOW TIMEOUT 120 COST 28 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/headless_test.cpp
  LIBS k7310_device_api)

# The controller's command line, run as a program (once against the simulator, connecting through a relative path).
k7310_test(test_cli LABEL unit TIMEOUT 150 COST 14
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp
  LIBS Qt6::Core)
add_dependencies(test_cli controller_en)
add_dependencies(test_cli k7310_sim_hidapi)
target_compile_definitions(test_cli PRIVATE K7310_CONTROLLER_PATH="$<TARGET_FILE:controller_en>"
  K7310_SIM_USB_LIBRARY_DIR="$<TARGET_FILE_DIR:k7310_sim_hidapi>")
target_include_directories(test_cli PRIVATE ${PROJECT_SOURCE_DIR})

# The presets' operations without a window, over serial and over USB (the simulated HID library; the test reaches into
# the simulated unit's model). Each link runs about a minute of transfers at the unit's pace, so each link is a test
# of its own, and so are the upload's pace on the unit's clock and a restore of 20 groups (about 30 s each).
k7310_test(test_e2e_presets_headless LABEL e2e SLOW TIMEOUT 300 COST 41 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets_headless_test.cpp
  LIBS k7310_device_api k7310_usb_hidapi k7310_sim_hidapi k7310_sim_model
  ARGS --gtest_filter=*/Serial:-*NoWaitOfAnUpload*:*ARestoreWrites*)
k7310_test(test_e2e_presets_headless_usb LABEL e2e SLOW TIMEOUT 300 COST 39 EXECUTABLE test_e2e_presets_headless
  ARGS --gtest_filter=*/Usb:-*NoWaitOfAnUpload*:*ARestoreWrites*)
set(_paces Serial 45 Usb 69)
while(_paces)
  list(POP_FRONT _paces _link _cost)
  string(TOLOWER ${_link} _lower)
  k7310_test(test_e2e_presets_headless_paces_${_lower} LABEL e2e SLOW TIMEOUT 300 COST ${_cost}
    EXECUTABLE test_e2e_presets_headless ARGS --gtest_filter=*NoWaitOfAnUpload*/${_link}:*ARestoreWrites*/${_link})
endwhile()

# k7310ctl as a program against the simulator with three units on one pseudo-terminal (Qt Core only).
k7310_test(test_e2e_ctl LABEL e2e SLOW TIMEOUT 300 COST 67 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctl_test.cpp
  LIBS k7310_ctl_api
  ARGS --gtest_filter=-Ctl3.Backup*:Ctl3.Stopped*:Ctl3.Diff*)
add_dependencies(test_e2e_ctl k7310ctl k7310-sim)
target_compile_definitions(test_e2e_ctl PRIVATE K7310_CTL_PATH="$<TARGET_FILE:k7310ctl>")
target_include_directories(test_e2e_ctl PRIVATE ${PROJECT_SOURCE_DIR})
# The backup and restore cases run the units' own transfer pace (about a minute each), and so do the backup and the
# restore that stop part-way (a unit falls silent): each is a test of its own.
set(_ctl_cases BackupOfThreeUnits 50 BackupRestoreOfOneUnit 35 BackupThenRestoreBringsTheNamesBack 60 StoppedBackup 69
  StoppedRestore 27)
while(_ctl_cases)
  list(POP_FRONT _ctl_cases _case _cost)
  k7310_test(test_e2e_ctl_${_case} LABEL e2e SLOW TIMEOUT 300 COST ${_cost} EXECUTABLE test_e2e_ctl
    ARGS --gtest_filter=Ctl3.${_case}*)
endwhile()
# diff and the dry runs read a unit's 20 groups several times: over a minute.
k7310_test(test_e2e_ctl_diff LABEL e2e SLOW TIMEOUT 300 COST 80 EXECUTABLE test_e2e_ctl
  ARGS --gtest_filter=Ctl3.Diff*)

# The HTTP API over the headless backend, against the simulator, driven by Qt's HTTP client (Qt Network comes with
# the API's library).
# `k7310ctl serve` as a program under attack: raw requests that a web page, a stranger or a misbehaving client sends,
# the server's memory and descriptors read from /proc.
k7310_test(test_e2e_http_guard LABEL e2e TIMEOUT 300 COST 15 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_guard_test.cpp
  LIBS k7310_ctl_api)
add_dependencies(test_e2e_http_guard k7310ctl k7310-sim)
target_compile_definitions(test_e2e_http_guard PRIVATE K7310_CTL_PATH="$<TARGET_FILE:k7310ctl>")
target_include_directories(test_e2e_http_guard PRIVATE ${PROJECT_SOURCE_DIR})

k7310_test(test_e2e_http_api LABEL e2e SLOW TIMEOUT 180 COST 27 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_api_test.cpp
  LIBS k7310_ctl_api)

# k7310ctl show and edit on group files with no unit (no simulator, no port).
k7310_test(test_e2e_ctl_offline LABEL e2e TIMEOUT 120 COST 3 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctl_offline_test.cpp
  LIBS k7310_presets)
add_dependencies(test_e2e_ctl_offline k7310ctl)
target_compile_definitions(test_e2e_ctl_offline PRIVATE K7310_CTL_PATH="$<TARGET_FILE:k7310ctl>")

# A group file opened, edited, saved and sent in the window (offscreen; the send against the simulator).
k7310_test(test_e2e_document LABEL e2e TIMEOUT 180 COST 20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_test.cpp
  LIBS k7310_window)

# k7310ctl eq import as a program against the simulator (Qt Core only).
k7310_test(test_e2e_eq_import LABEL e2e TIMEOUT 180 COST 8 APP core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eq_import_ctl_test.cpp
  LIBS k7310_ctl_api k7310_protocol)
add_dependencies(test_e2e_eq_import k7310ctl k7310-sim)
target_compile_definitions(test_e2e_eq_import PRIVATE K7310_CTL_PATH="$<TARGET_FILE:k7310ctl>"
  K7310_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
target_include_directories(test_e2e_eq_import PRIVATE ${PROJECT_SOURCE_DIR})
