// A device library for the loader's tests: one export by name, one by ordinal.
extern "C" int nimbo_test_answer() { return 42; }
extern "C" int ordinal_7() { return 7; }
