#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "core/json_util.h"
#include "game/save_store.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/record.h"
#include "model/reward_state.h"

// The root's own part of the save file: the envelope of every model's record.
namespace save_envelope {

// Everything a save file restores, checked and built fresh; nothing live is touched until
// the whole file has passed.
struct Restored {
    std::unique_ptr<CityEconomy> economy;
    std::unique_ptr<CityJobs> jobs;
    std::unique_ptr<CityLeisure> leisure;
    std::unique_ptr<CityRewardState> rewards;
    Vec2 position;  // already clamped to the room's bounds
    bool room = false;
    std::string delivery;
    TaxiStage taxi_stage = TaxiStage::none;
    bool intro_seen = true;
    bool reduced_motion = false;
    std::string tracked_destination;
    bool careful_mode = false;
    // The body drives: a taxi stage, or the cone course.
    bool driving = false;
};

// The saved fields of the root besides the models.
struct RootFields {
    Vec2 position;
    bool room = false;
    std::string delivery;
    std::string taxi_stage;  // as the file names it: taxi_stage_name
    bool intro_seen = false;
    bool reduced_motion = false;
    std::string tracked_destination;
    bool careful_mode = false;
};

// Builds the envelope that the save file holds.
json build(CityEconomy& economy, const CityJobs& jobs, const CityLeisure& leisure,
           const CityRewardState& rewards, const RootFields& root);

// A save of this moment for the writer: copies of the models and the root's fields, built
// into the envelope on the writer's thread. The live debt plan is synced first, as a dump
// of the economy always does.
CitySave::Build snapshot(CityEconomy& economy, const CityJobs& jobs, const CityLeisure& leisure,
                         const CityRewardState& rewards, const RootFields& root);

// Every check of a loaded file in order: the restored state, or the reason of the first
// check that refused it ("economy.energy: 100.5 is above 100").
record::Outcome<Restored> check(const json& data);

// Delivery stops a save may name.
bool valid_delivery(const std::string& id);
bool valid_stage(const std::string& stage);

}  // namespace save_envelope
