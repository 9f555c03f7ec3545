# The group files of the presets: lines, checks and text, against the simulated unit's replies (standard C++ only).
k7310_test(test_presets LABEL unit TIMEOUT 60
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/presets_test.cpp
  LIBS k7310_presets k7310_sim_model)

# The preset operations against a test link (Qt Core only). They wait on real timers, up to 22 s a case: the suites
# with long waits run as tests of their own, so that they run in parallel with the rest.
if(TARGET k7310_link)
  k7310_test(test_preset_ops LABEL unit TIMEOUT 120 COST 24 APP core
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_ops_test.cpp
    LIBS k7310_device_api)
  get_test_property(test_preset_ops ENVIRONMENT _preset_ops_env)
  set(_preset_ops_shards PresetOpsLongWaits PresetOpsDownloads PresetOpsUploads)
  list(JOIN _preset_ops_shards ".*:" _preset_ops_slow)
  set_property(TEST test_preset_ops APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${_preset_ops_slow}.*")
  # Each shard: its name, its suite and its usual time in seconds.
  set(_shards long_waits PresetOpsLongWaits 31 downloads PresetOpsDownloads 31 uploads PresetOpsUploads 37)
  while(_shards)
    list(POP_FRONT _shards _shard _suite _cost)
    add_test(NAME test_preset_ops_${_shard} COMMAND test_preset_ops --gtest_filter=${_suite}.*)
    set_tests_properties(test_preset_ops_${_shard} PROPERTIES LABELS unit TIMEOUT 120 COST ${_cost}
      ENVIRONMENT "${_preset_ops_env}")
  endwhile()
endif()

# Group names in the editions' code pages, and every edition's texts in its code page (Qt Core).
if(TARGET k7310_link)
  k7310_test(test_group_name_text LABEL unit TIMEOUT 30
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/group_name_text_test.cpp
    LIBS k7310_device_api k7310_texts_en_table k7310_texts_zh_table)
endif()

# A model written back into a group block, and the group document opened from a file (standard C++ only).
k7310_test(test_group_document LABEL unit TIMEOUT 30
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/group_document_test.cpp
  LIBS k7310_presets)
