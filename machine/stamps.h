// stamps.h: the link lines' level as the calculator changes it, each change stamped with the
// calculator's own time, for the sound output.
//
// Owns the calculator's clock (T-states since the program started: the timer's periods and
// the part of the current one spent) and LineStamps, a fixed ring of level changes with the
// time the calculator has reached (the frontier: every change before it is in the ring).
// Offers CalcTime, stamps_on (a reader is there: off by default, so a calculator without a
// sound output stamps nothing), stamp_level (LinkSend, mode K) and stamps_tick (the timer,
// once a period), and the ring's reading end for one reader on another thread.
// Calls nothing: the writer never waits and never allocates; a full ring drops a change (the
// next one that fits carries the level, so the reader never loses track of it).
#pragma once

#include <atomic>
#include <cstdint>

// One writer (the calculator's thread) and one reader (a sound callback), lock-free: each
// side owns its index and publishes it with release, reads the other's with acquire.
struct StampRing {
  static constexpr uint32_t SIZE = 16384;  // a power of two; ~70 ms of the fastest toggling
  uint64_t slot[SIZE];                     // time << 1 | level
  std::atomic<uint32_t> head{0}, tail{0};  // written by the writer, by the reader
  std::atomic<uint64_t> frontier{0};       // the time the calculator has reached

  // The writer's side.
  bool push(uint64_t t, bool level) {
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= SIZE) return false;
    slot[h & (SIZE - 1)] = t << 1 | (level ? 1u : 0u);
    head.store(h + 1, std::memory_order_release);
    return true;
  }
  void publish(uint64_t t) { frontier.store(t, std::memory_order_release); }

  // The reader's side: the oldest change (false when none waits), and dropping it.
  bool peek(uint64_t* t, bool* level) const {
    const uint32_t tl = tail.load(std::memory_order_relaxed);
    if (tl == head.load(std::memory_order_acquire)) return false;
    const uint64_t s = slot[tl & (SIZE - 1)];
    *t = s >> 1;
    *level = s & 1;
    return true;
  }
  void pop() { tail.store(tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  uint64_t reached() const { return frontier.load(std::memory_order_acquire); }
};

extern StampRing LineStamps;
extern uint64_t TimerPeriods;  // periods begun (the timer's interrupt requests)

// T-states since the start: 6,000,000 a second at a real calculator's speed.
uint64_t CalcTime();

// The reader comes or goes. On, the level starts low (as the reader's does); changes are
// stamped from the next one on.
void stamps_on(bool on);
bool stamps_are_on();

// The speaker's level (any line pulled) after a write of the link port in mode K.
void stamp_level(bool high);

// The timer's tick, once per period: the period count, and the frontier published.
void stamps_tick();
