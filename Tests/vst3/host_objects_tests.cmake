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
