// cable.cpp: the cable's function table.
#include "transfer/cable.h"

namespace transfer {

thread_local Link* tl_link;

CableFncts kCable = {
    CABLE_NUL,
    "ZELKORA",
    "Zelkora link",
    "the emulated calculator's link port",
    0,                    // need_open
    &CableAccess::none,   // prepare
    &CableAccess::none,   // open
    &CableAccess::none,   // close
    &CableAccess::reset,  // reset
    &CableAccess::none,   // probe
    &CableAccess::none,   // timeout
    &CableAccess::send,
    &CableAccess::recv,
    &CableAccess::check,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // the lines themselves: no
    nullptr,  // set_device
    nullptr,  // get_device_info
};

}  // namespace transfer
