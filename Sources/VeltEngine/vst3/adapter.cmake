# target_sources(velt_engine_core PRIVATE ...) for module loading, parameters, programs, state, presets
