/* Torvane player: a script call that runs too long is stopped. The executor asks the heap's
 * meter (its allocation udata) every so many instructions; once the meter answers 1 it keeps
 * answering 1 until the call has unwound, so no script try/catch can hold the call. */
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) torvane_js_call_expired((udata))
#if defined(__cplusplus)
extern "C" {
#endif
int torvane_js_call_expired(void *udata);
#if defined(__cplusplus)
}
#endif
