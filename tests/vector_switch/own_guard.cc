// A scan that tests the target by a macro of its own: the vector switch
// check refuses it.
#if defined(__SSE2__)
int vector_width() { return 16; }
#else
int vector_width() { return 1; }
#endif
