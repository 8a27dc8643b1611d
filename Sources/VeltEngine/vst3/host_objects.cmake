# Host-side objects the plug-ins talk back to, and live processing.
target_sources(velt_engine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/ref_counted.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/host_application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/host_attribute_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/host_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/memory_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/param_value_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/parameter_changes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/event_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/live_component_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/run_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_objects/plug_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_processing.cpp)
