// A module for the loading tests: one exported function.
extern "C" __attribute__((visibility("default"))) int vq_test_answer() { return 42; }
