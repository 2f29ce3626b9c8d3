# The Shell's fuzz targets. With PIXSHELL_FUZZ (clang) each is a libFuzzer
# program NAME_fuzz; in every build with tests a replay program feeds it its
# kept corpus fuzz/corpus/NAME once, as the test fuzz_replay.NAME.
set(PIXSHELL_FUZZERS key_script term_keys host_name command_line log_reader)
foreach(name ${PIXSHELL_FUZZERS})
  set(src ${CMAKE_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  if(PIXSHELL_FUZZ)
    add_executable(${name}_fuzz ${src})
    target_link_libraries(${name}_fuzz PRIVATE pixcore)
    target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
  if(PIXSHELL_TESTS)
    add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE pixcore)
    target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
endforeach()

# The codec's reader target replays its corpus the same way.
if(PIXSHELL_TESTS AND TARGET gifcodec)
  add_executable(gif_replay ${CMAKE_SOURCE_DIR}/fuzz/gif_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(gif_replay PRIVATE gifcodec)
  add_test(NAME fuzz_replay.gif COMMAND gif_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/gif)
endif()
