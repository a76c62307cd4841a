// The synthesis's path error as the fuzzers build it: clang 14 gives a function with target_clones a dispatcher
// under a name of its own, which calls from other files do not find, so here the function is built once, for
// any processor.
#define target_clones(...)
#include "synthesis/PathError.cpp"
