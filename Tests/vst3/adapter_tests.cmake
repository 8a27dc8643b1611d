# tests of module loading, parameters, programs, state and presets
