// Arbitrary bytes as the save file: no crash, no sanitizer report, and any accepted file
// re-saves to a file that restores to the same state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/save_envelope.h"
#include "game/save_store.h"

namespace {

// Dereferences the restored models, so it needs the result of a check that succeeded. The taxi
// stage goes back in as its name.
json resave(save_envelope::Restored& r) {
    save_envelope::RootFields root{r.position,
                                   r.room,
                                   r.delivery,
                                   std::string(taxi_stage_name(r.taxi_stage)),
                                   r.intro_seen,
                                   r.reduced_motion,
                                   r.tracked_destination,
                                   r.careful_mode};
    return save_envelope::build(*r.economy, *r.jobs, *r.leisure, *r.rewards, root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CitySave::MAX_BYTES) return 0;
    // The bytes carry no terminator, so the string is built with an explicit size.
    auto parsed = CitySave::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    auto first = save_envelope::check(*parsed);
    if (!first) return 0;
    json saved = resave(*first);
    // Checked before dumping, because JSON has no form for NaN or infinity.
    if (!CitySave::all_finite(saved)) std::abort();
    auto reparsed = CitySave::parse(saved.dump());
    if (!reparsed) std::abort();
    auto second = save_envelope::check(*reparsed);
    if (!second) std::abort();
    // Compares the two re-saves, not the input, which may be accepted in a form that differs from
    // what build writes. Up to the first check a refusal is a normal end; after it, one aborts.
    if (resave(*second) != saved) std::abort();
    return 0;
}
