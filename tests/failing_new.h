/* An operator new for the test programs of the C interface's exception
 * barrier (failing_new.cc): it counts the allocations of the process and
 * throws std::bad_alloc at the one a test names, so that a test can make
 * every allocation of a call fail in turn. */
#ifndef ZARNEX_TESTS_FAILING_NEW_H_
#define ZARNEX_TESTS_FAILING_NEW_H_

#ifdef __cplusplus
extern "C" {
#endif

/* From now on, allocation number @a after (0 the next one) fails, and with
 * @a every non-zero every allocation after it too. */
void failing_new_arm(long after, int every);
/* As failing_new_arm(after, 0), but the allocation throws an exception
 * that is not std::bad_alloc (std::runtime_error "injected fault"). */
void failing_new_arm_other(long after);
/* Every allocation succeeds again. */
void failing_new_disarm(void);
/* Whether an allocation failed since failing_new_arm(). */
int failing_new_fired(void);

#ifdef __cplusplus
}
#endif

#endif /* ZARNEX_TESTS_FAILING_NEW_H_ */
