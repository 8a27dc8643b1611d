# Tests of the host-side objects (no plug-in needed).
add_executable(vst3_host_objects_test
  host_objects/reference_counting_test.cpp
  host_objects/host_application_test.cpp
  host_objects/attribute_list_test.cpp
  host_objects/memory_stream_test.cpp
  host_objects/parameter_changes_test.cpp
  host_objects/live_transfer_objects_test.cpp)
target_link_libraries(vst3_host_objects_test PRIVATE velt_engine_core GTest::gtest_main)
gtest_discover_tests(vst3_host_objects_test)

# Live processing through the test plug-ins of Tests/plugins/vst3.
add_executable(vst3_live_test
  live/live_session_test.cpp)
target_link_libraries(vst3_live_test PRIVATE velt_engine_core velt_vst3_test_plugins GTest::gtest_main)
target_include_directories(vst3_live_test PRIVATE ${CMAKE_SOURCE_DIR}/Tests/plugins/vst3/kit)
gtest_discover_tests(vst3_live_test)

# Live processing through the real zam VST3 plug-ins unpacked under VELT_TRIXIE_ROOT.
add_executable(vst3_zam_live_test live/zam_live_test.cpp)
target_link_libraries(vst3_zam_live_test PRIVATE velt_engine_core GTest::gtest_main)
target_compile_definitions(vst3_zam_live_test PRIVATE VELT_TRIXIE_ROOT="${VELT_TRIXIE_ROOT}")
gtest_discover_tests(vst3_zam_live_test)

# The engine process with a chain mixing a zam VST3 and a zam CLAP plug-in.
add_executable(vst3_engine_chain_test engine/mixed_format_chain_test.cpp)
target_link_libraries(vst3_engine_chain_test PRIVATE velt_engine_client GTest::gtest_main)
target_compile_definitions(vst3_engine_chain_test PRIVATE VELT_TRIXIE_ROOT="${VELT_TRIXIE_ROOT}")
add_dependencies(vst3_engine_chain_test velt-engine)
gtest_discover_tests(vst3_engine_chain_test DISCOVERY_TIMEOUT 30)
