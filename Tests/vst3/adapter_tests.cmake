# Tests of module loading, parameters and programs, state and presets, with the test plug-ins of
# Tests/plugins/vst3 and the real zam VST3 plug-ins.
add_executable(vst3_adapter_test
  adapter/module_loading_test.cpp
  adapter/parameters_test.cpp
  adapter/programs_test.cpp
  adapter/text_test.cpp
  adapter/state_test.cpp
  adapter/presets_test.cpp
  adapter/vstpreset_file_test.cpp)
target_link_libraries(vst3_adapter_test PRIVATE velt_engine_core velt_vst3_test_plugins GTest::gtest_main)
target_include_directories(vst3_adapter_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/adapter)
add_dependencies(vst3_adapter_test velt_vst3_test_plugins)
gtest_discover_tests(vst3_adapter_test)

# The zam plug-ins of the trixie packages, loaded in process.
add_executable(vst3_zam_plugins_test adapter/zam_plugins_test.cpp)
target_link_libraries(vst3_zam_plugins_test PRIVATE velt_engine_core GTest::gtest_main)
target_compile_definitions(vst3_zam_plugins_test PRIVATE VELT_ZAM_VST3_DIR="${VELT_TRIXIE_ROOT}/usr/lib/vst3")
gtest_discover_tests(vst3_zam_plugins_test)
