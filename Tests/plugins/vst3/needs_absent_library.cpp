// The test effect in a module that needs a shared library the loader cannot find.
extern "C" int velt_test_absent_library_function();

// Referencing the function keeps the library among the module's needs.
extern "C" __attribute__((visibility("default"))) int velt_test_uses_absent_library() {
  return velt_test_absent_library_function();
}
