# Module loading and identity, parameters and programs, state and presets of the VST3 adapter.
target_sources(velt_engine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vst3_adapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_loading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vst3_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/programs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vstpreset_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_view.cpp)
