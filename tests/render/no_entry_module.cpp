// A loadable module that exports a function but no VST 2 entry point, for the tool's
// error path.
extern "C" __attribute__((visibility("default"))) int vzNotAnEntryPoint() { return 7; }
