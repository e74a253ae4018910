// typed_exports.h: characters typed on the PC keyboard, as the keys of the calculator running
// now that type them (view/typed_keys.h), exported to the page beside web/module.h.
#pragma once

extern "C" {

// The keys that type the character on the model, by name, space-separated ("ALPHA MATH");
// "" when it has none. Valid until the next call.
const char* zk_typed_keys(int code_point);

// Taps those keys in turn through the key queue (as zk_tap): the number of the last tap, which
// zk_taps_done reaches once they are all pressed; -1 when the model has no key for it.
int zk_type(int code_point);

}  // extern "C"
