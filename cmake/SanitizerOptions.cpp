// The address sanitizer runtime's default options for every program of a
// sanitizer build (cmake/Velkor.cmake compiles this file into each
// executable only there; options given in ASAN_OPTIONS still apply on top).
//
// intercept_tls_get_addr=0: the runtime of this toolchain takes a dynamic
// thread-local block of a loaded library (the GL driver's) for one carrying
// an old C library's header whenever the block happens to start at one
// offset in its page, records a range read from before the block, and its
// leak check then crashes scanning that range at exit ("Tracer caught
// signal 11"), failing a program that leaked nothing. Without the
// interception the leak check still scans every thread's stack and static
// thread-local storage.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
