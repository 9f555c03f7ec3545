# The fuzz targets in the ordinary build: each target's entry point over the seed corpus (real replies of the
# simulated processor, group files, requests), so that a change that breaks a fuzz property fails here without
# libFuzzer. The corpus is written once by a setup test.
set(_k7310_fuzz_dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
set(_k7310_corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_corpus)
add_executable(test_fuzz_replay_seeds ${_k7310_fuzz_dir}/seeds.cpp)
target_include_directories(test_fuzz_replay_seeds PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_fuzz_replay_seeds PRIVATE k7310_sim_model k7310_protocol)
target_compile_definitions(test_fuzz_replay_seeds PRIVATE K7310_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
add_test(NAME test_fuzz_replay_seeds
  COMMAND test_fuzz_replay_seeds ${_k7310_corpus})
set_tests_properties(test_fuzz_replay_seeds PROPERTIES LABELS unit TIMEOUT 60 FIXTURES_SETUP fuzz_corpus)

# k7310_fuzz_replay(<name> <corpus folder> <libraries...>)
function(k7310_fuzz_replay name corpus)
  add_executable(test_fuzz_replay_${name} ${_k7310_fuzz_dir}/${name}_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  target_link_libraries(test_fuzz_replay_${name} PRIVATE ${ARGN})
  add_test(NAME test_fuzz_replay_${name} COMMAND test_fuzz_replay_${name} ${_k7310_corpus}/${corpus})
  set_tests_properties(test_fuzz_replay_${name} PROPERTIES LABELS unit TIMEOUT 120 FIXTURES_REQUIRED fuzz_corpus
    ENVIRONMENT "${K7310_SANITIZER_ENV}")
endfunction()

k7310_fuzz_replay(group_block frames k7310_protocol)
k7310_fuzz_replay(reply frames k7310_protocol)
k7310_fuzz_replay(parser parser k7310_protocol)
k7310_fuzz_replay(usb_reassembly usb_reassembly k7310_protocol)
k7310_fuzz_replay(group_file group_file k7310_presets)
k7310_fuzz_replay(rew_filters rew_filters k7310_eq)
if(TARGET k7310_http)
  k7310_fuzz_replay(http_request http_request k7310_http)
endif()
