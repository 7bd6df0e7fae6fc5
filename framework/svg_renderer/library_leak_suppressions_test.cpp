// Memory that fontconfig and Pango keep for the life of the process (font lists, character
// sets, the caches of each thread's font map), and what libxml2 loses on its own error path
// for entity loops, is no leak of this program's: the leak checker of sanitized test runs is
// told to pass over allocations made inside them. Their own frames have no frame pointers, so
// the fast unwinder names only their modules.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpango-1.0.so\n"
         "leak:xmlParseEntityValue\n";
}
