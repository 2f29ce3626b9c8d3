# The whole-screen checks: one test per key script, named after it, run by
# tests/screens/run_screens.sh through the headless Shell.
if(PIXSHELL_TESTS)
  file(GLOB SCREEN_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/screens/*.keys)
  foreach(keys ${SCREEN_SCRIPTS})
    get_filename_component(topic ${keys} NAME_WE)
    add_test(NAME screens.${topic}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/screens/run_screens.sh
        --shell $<TARGET_FILE:pixshell> --demo ${PIXSHELL_DEMO_DIR} ${keys})
    set_tests_properties(screens.${topic} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
