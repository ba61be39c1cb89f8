/* Compiled as C11 with pedantic errors: the interface's header is plain C. */
#include <stddef.h>

#include "studio/cabi/orvane_cabi.h"

_Static_assert(sizeof(ov_event) == 16, "ov_event is a 16-byte record");
_Static_assert(offsetof(ov_event, kind) == 0 && offsetof(ov_event, offset) == 4 &&
                   offsetof(ov_event, key) == 8 && offsetof(ov_event, value) == 12,
               "ov_event fields in order");

size_t ov_test_c_event_size(void);
size_t ov_test_c_event_size(void) { return sizeof(ov_event); }

/* Calls the interface from C: a fresh engine processes one silent block. */
int ov_test_c_fresh_engine_is_silent(void);
int ov_test_c_fresh_engine_is_silent(void) {
    ov_engine* engine = ov_engine_create();
    float left[64], right[64];
    float* outputs[2] = {left, right};
    ov_event event = {OV_EVENT_NOTE_ON, 0, 60, 1.0f};
    int silent = 1;
    for (int i = 0; i < 64; ++i) left[i] = right[i] = 1.0f;
    ov_engine_process_sc(engine, NULL, 0, NULL, 0, outputs, 2, 64, &event, 1);
    for (int i = 0; i < 64; ++i) silent = silent && left[i] == 0.0f && right[i] == 0.0f;
    ov_engine_destroy(engine);
    return silent;
}
