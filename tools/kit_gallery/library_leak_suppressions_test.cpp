// libxcb-imdkit 1.0.4 keeps the record of each key it forwarded to the input method after
// sending it and never frees it: the leak is the library's, one small record per key the
// input-method test types.
extern "C" const char* __lsan_default_suppressions() { return "leak:xcb_xim_forward_event\n"; }
