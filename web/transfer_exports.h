// transfer_exports.h: the page's door to the link port: calculator files sent to the running
// calculator and variables taken from it (transfer/host_link.h), through a few C functions the
// WebAssembly module exports beside web/module.h's.
//
// Owns the page's HostLink (made again when the model changes or the calculator is powered on
// afresh), the file on its way in, and the file last received.
//
//   page                                      module
//   File.size checked, bytes into zk_file_buffer()   zk_send(size, name) -> 1 started, 0 refused
//   zk_list() / zk_get("PROG") / zk_get("all") / zk_receive()
//   after each zk_run                         zk_transfer_step(): time-outs, the transfer's end
//   zk_transfer_status()                      JSON: state, message, warning, progress
//   zk_listed()                               JSON: the directory [{name, type, size, file}]
//   zk_received_size(), zk_received_bytes(), zk_received_name()   what came, as one file
#pragma once

#include <cstdint>

extern "C" {

uint8_t* zk_file_buffer();  // room for the longest calculator file
int zk_file_capacity();     // its size in bytes
// The file of `size` bytes in zk_file_buffer, called `name`, to the calculator: 1 when the
// transfer started; 0 when the file or the moment is wrong (zk_transfer_status says why).
int zk_send(int size, const char* name);
int zk_list();                 // the directory (TI-83/86)
int zk_get(const char* name);  // one variable, or "all" (TI-83/86)
int zk_receive();              // what the calculator sends from its link menu (every model)
void zk_cancel_transfer();
// After each zk_run: time-outs and the transfer's end. The state: 0 idle, 1 running, 2 done,
// 3 failed.
int zk_transfer_step();
const char* zk_transfer_status();
const char* zk_listed();
// The variables received by the last get or receive as a calculator file (one variable's, or
// a group when several came): its size (0 when none), bytes and file name.
int zk_received_size();
const uint8_t* zk_received_bytes();
const char* zk_received_name();

}  // extern "C"
