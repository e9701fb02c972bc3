// What the library does when it is loaded into a process and unloaded from it.

#include <libxml/parser.h>
#include <pthread.h>

#include "capsdb/base/errors.h"

namespace capsdb {

namespace {

// Plain data so that it is set before any dynamic initialiser could run and never reset by one.
bool loading_thread_known = false;
pthread_t loading_thread;

// No fault handler is installed: throwing a C++ exception out of a signal handler is not sound
// (not async-signal-safe, and the code is not built with -fnon-call-exceptions), so faults keep
// the host's own handling. The exception classes and the translator remain for fault codes.
__attribute__((constructor)) void OnLibraryLoad() {
  loading_thread = pthread_self();
  loading_thread_known = true;
}

// libxml2 frees its per-thread state itself when a thread ends; only the global state remains.
__attribute__((destructor)) void OnLibraryUnload() { xmlCleanupParser(); }

}  // namespace

bool IsLoadingThread() {
  return loading_thread_known && pthread_equal(loading_thread, pthread_self()) != 0;
}

}  // namespace capsdb
