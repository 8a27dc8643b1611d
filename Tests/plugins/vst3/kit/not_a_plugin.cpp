// A loadable shared object without the VST3 entry points, installed as a plain not_a_plugin.vst3.
extern "C" __attribute__((visibility("default"))) int velt_not_a_plugin() { return 1; }
