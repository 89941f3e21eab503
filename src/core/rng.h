#pragma once
#include <cstdint>
#include <optional>
#include <string>

// PCG32 (XSH-RR) with a fixed stream. The seed and the 64-bit state are both readable and
// settable, as decimal text too, so a saved game continues the same random sequence.
class Rng {
  public:
    Rng();  // seeded from the operating system's secure random source
    explicit Rng(uint64_t seed) { set_seed(seed); }

    uint64_t seed() const { return seed_; }
    uint64_t state() const { return state_; }
    // Restarts the sequence from `seed`.
    void set_seed(uint64_t seed);
    // Continues from a state read earlier; the seed is kept.
    void set_state(uint64_t state) { state_ = state; }

    std::string seed_text() const { return std::to_string(seed_); }
    std::string state_text() const { return std::to_string(state_); }
    // Whole decimal text of an unsigned 64-bit value; nothing else is accepted.
    static std::optional<uint64_t> parse_u64(const std::string& text);

    uint32_t next_u32();
    // Uniform real in [0, 1).
    double randf();
    // Uniform real from lo to hi.
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    // Uniform integer from lo to hi, both included; lo when hi < lo.
    int64_t randi_range(int64_t lo, int64_t hi);

  private:
    uint64_t seed_ = 0;
    uint64_t state_ = 0;
};
