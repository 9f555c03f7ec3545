/*
 * Simulates the shared line. Receive feeds bytes to the FrameAssembler and dispatches each
 * complete frame to the matching units. Their replies come back as Outgoing entries due
 * replyDelayMs later. Advance expires stale partial frames and emits noise bursts on a seeded
 * pseudo-random schedule while frames keep arriving. Every frame, reply and burst goes through
 * Record, to onLog and, with keepLog, to the log.
 */
#include "sim/bus.h"

#include <algorithm>

namespace k7310::sim {

Bus::Bus(BusOptions options) : options_(options), rng_(options.seed * 747796405u + 2891336453u) {}

Unit& Bus::AddUnit(int id) {
  // Seeds differ per unit yet stay deterministic: with seed 1 the first unit gets 1 and the second
  // 7920.
  return units_.emplace_back(id, options_.seed + static_cast<std::uint32_t>(units_.size()) * 7919u);
}

Unit* Bus::FindUnit(int id) {
  for (Unit& u : units_)
    if (u.Id() == id) return &u;
  return nullptr;
}

std::vector<Outgoing> Bus::Receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
  std::vector<Outgoing> out;
  if (hungUp_) return out;
  for (const AssembledFrame& f : assembler_.Push(bytes, nowMs)) Dispatch(f, nowMs, out);
  return out;
}

std::vector<Outgoing> Bus::Advance(std::int64_t nowMs) {
  std::vector<Outgoing> out;
  if (hungUp_) return out;
  for (const AssembledFrame& f : assembler_.Expire(nowMs)) Dispatch(f, nowMs, out);
  // Noise needs a frame seen within the last 3000 ms and the scheduled time reached. The next gap
  // is 300 + Next() % 601 ms, so 300..900.
  if (noise_ && lastFrameMs_ && nowMs - *lastFrameMs_ <= kNoiseQuietMs && nowMs >= nextNoiseMs_) {
    EmitNoise(nowMs, out);
    nextNoiseMs_ = nowMs + kNoiseMinGapMs +
                   static_cast<std::int64_t>(Next() % (kNoiseMaxGapMs - kNoiseMinGapMs + 1));
  }
  return out;
}

std::optional<std::int64_t> Bus::NextEventMs() const {
  if (hungUp_) return std::nullopt;
  std::optional<std::int64_t> next = assembler_.DeadlineMs();
  // Expire cuts only once now exceeds the deadline, so the first moment with work is one past it.
  if (next) *next += 1;  // a deadline is the last moment the partial frame is still waited for
  // A noise time beyond the quiet window after the last frame would never fire, so it is not
  // reported.
  if (noise_ && lastFrameMs_ && nextNoiseMs_ <= *lastFrameMs_ + kNoiseQuietMs)
    next = next ? std::min(*next, nextNoiseMs_) : nextNoiseMs_;
  return next;
}

void Bus::SetNoise(bool on, std::int64_t nowMs) {
  if (on && !noise_) nextNoiseMs_ = nowMs + kNoiseMinGapMs;
  noise_ = on;
}

void Bus::Dispatch(const AssembledFrame& taken, std::int64_t nowMs, std::vector<Outgoing>& out) {
  const Bytes& frame = taken.bytes;
  Record(nowMs, Traffic::Rx, frame, taken.firstMs);
  // The first frame, or a noise time already past, restarts the schedule 300 ms after this frame.
  if (noise_ && (!lastFrameMs_ || nextNoiseMs_ < nowMs)) nextNoiseMs_ = nowMs + kNoiseMinGapMs;
  lastFrameMs_ = nowMs;
  const std::uint8_t index = frame[3];
  const bool broadcast = index == kBroadcastIndex;
  for (Unit& u : units_) {
    // With anyIndex a unit takes every non-broadcast frame, whatever index it carries.
    if (!broadcast && !options_.anyIndex && u.DeviceIndex() != index) continue;
    std::optional<Bytes> reply = u.Take(frame, nowMs);
    // Every unit takes a broadcast frame, but any reply to it is dropped.
    if (!reply || broadcast) continue;
    const std::int64_t due = nowMs + options_.replyDelayMs;
    // The burst is due at the same moment and is put ahead of the reply, so the garbage precedes
    // it.
    if (noise_) EmitNoise(due, out);
    Record(due, Traffic::Tx, *reply, due);
    out.push_back({due, Traffic::Tx, std::move(*reply)});
  }
}

void Bus::EmitNoise(std::int64_t dueMs, std::vector<Outgoing>& out) {
  Bytes burst = NoiseBurst();
  Record(dueMs, Traffic::Noise, burst, dueMs);
  out.push_back({dueMs, Traffic::Noise, std::move(burst)});
}

Bytes Bus::NoiseBurst() {
  // Burst length is 1..kNoiseMaxBurst bytes.
  Bytes b(1 + Next() % kNoiseMaxBurst);
  for (std::uint8_t& x : b) {
    // Anything but the sync byte, so that noise never looks like the start of a frame.
    do {
      // Takes the top byte of the generator's output.
      x = static_cast<std::uint8_t>(Next() >> 24);
    } while (x == kSync);
  }
  return b;
}

std::uint32_t Bus::Next() {
  // PCG-style step: deterministic per seed.
  rng_ = rng_ * 747796405u + 2891336453u;
  std::uint32_t w = ((rng_ >> ((rng_ >> 28) + 4)) ^ rng_) * 277803737u;
  // Output mixing: the state is advanced by a linear congruential step and then scrambled.
  return (w >> 22) ^ w;
}

void Bus::Record(std::int64_t t, Traffic kind, const Bytes& bytes, std::int64_t firstMs) {
  const LogEntry entry{t, kind, bytes, firstMs};
  if (onLog) onLog(entry);
  if (options_.keepLog) log_.push_back(entry);
}

}  // namespace k7310::sim
