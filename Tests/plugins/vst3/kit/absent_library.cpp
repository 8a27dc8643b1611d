// A shared library that test plug-ins link against and that is never where the loader looks: their
// module cannot be loaded, as a real plug-in whose dependency is not installed.
extern "C" int velt_test_absent_library_function() { return 1; }
