# target_sources(velt_engine_core PRIVATE ...) for the host-side objects and live processing
