// fontconfig and Pango keep their font caches for the life of the process; the leak checker
// would report them at exit on every test that lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libharfbuzz.so\n";
}
