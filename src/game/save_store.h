#pragma once
#include <optional>
#include <string>

#include "core/json_util.h"

// The one save file: read once at start, written whole through a temporary file with a
// backup of the previous save. A file that was refused blocks every write for the run,
// so the player's damaged save is never overwritten.
class CitySave {
  public:
    static constexpr const char* FILE_NAME = "city-save.json";
    static constexpr size_t MAX_BYTES = 1000000;
    static constexpr int VERSION = 2;

    explicit CitySave(std::string save_path = {}) : path(std::move(save_path)) {}

    std::string path;
    bool blocked = false;

    // The parsed object, or an empty object when there is no file or it was refused
    // (then `blocked` is set). Every number comes back as a real.
    json load_data();
    // The checks of a file's text: a JSON object whose `version` is the number 2, with
    // every number turned into a real. Nothing when the text is refused.
    static std::optional<json> parse(const std::string& text);
    // True when the file now holds `data`.
    bool write(const json& data);

    std::string tmp_path() const { return path + ".tmp"; }
    std::string bak_path() const { return path + ".bak"; }

    // JSON has no NaN or infinity: such a value would come back as null and the next start
    // would refuse the whole save.
    static bool all_finite(const json& data);
    // Integers become reals, as the save format promises its readers.
    static void numbers_to_reals(json& data);
};
