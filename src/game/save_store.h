#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/json_util.h"

// The one save file: read once at start, written whole through a temporary file with a
// backup of the previous save. A file that was refused blocks every write for the run,
// so the player's damaged save is never overwritten.
//
// Writes run in order on one writer thread of the store's own, so the disk's slowness never
// stalls a frame: `queue` hands a save over and returns, `write` and `save_now` wait for
// theirs. Only one thread (the game's) may hand saves over.
class CitySave {
  public:
    static constexpr const char* FILE_NAME = "city-save.json";
    static constexpr size_t MAX_BYTES = 1000000;
    static constexpr int VERSION = 2;

    explicit CitySave(std::string save_path = {});
    // Waits for the last handed save to be written.
    ~CitySave();
    CitySave(const CitySave&) = delete;
    CitySave& operator=(const CitySave&) = delete;

    std::string path;
    bool blocked = false;
    // The save file was missing and its backup was read instead (the game clears it once
    // the player is told); the first write makes the save file again and leaves the backup.
    bool from_backup = false;

    // The parsed object, or an empty object when there is no file or it was refused
    // (then `blocked` is set). Every number comes back as a real. Only "no such file"
    // means a first start: any other failure to look, open or read refuses the file.
    json load_data();
    // The checks of a file's text: one JSON object and nothing after it, whose `version`
    // is the number 2, with every number turned into a real. Nothing when it is refused.
    static std::optional<json> parse(const std::string& text);

    // A save's content, built when the writer comes to it, on the writer's thread: it must
    // own everything it reads.
    using Build = std::function<json()>;

    // True when the file now holds `data`; waits for the write.
    bool write(json data);
    bool save_now(Build build);
    // Hands a save to the writer and returns at once; a newer save replaces one still
    // waiting. False when nothing will be written: the store is blocked, or the file has
    // not been read yet (a save before that would overwrite the player's file unread).
    bool queue(Build build);
    // How many queued saves failed since the last call.
    int take_failures();
    // Waits until every save handed over so far is written or has failed.
    void flush();

    // The file written: `path`, or the file its link points to. The temporary file and the
    // backup sit beside it.
    std::string target() const { return target_.empty() ? path : target_; }
    std::string tmp_path() const { return target() + ".tmp"; }
    std::string bak_path() const { return target() + ".bak"; }

    // JSON has no NaN or infinity: such a value would come back as null and the next start
    // would refuse the whole save.
    static bool all_finite(const json& data);
    // Integers become reals, as the save format promises its readers.
    static void numbers_to_reals(json& data);

  private:
    struct Writer;
    bool may_write() const { return loaded_ && !blocked && !path.empty(); }
    Writer& writer();
    // On the writer's thread: build, check, serialise and write one save.
    bool render_and_write(const Build& build);
    bool write_text(const std::string& text);

    bool loaded_ = false;
    std::string target_;
    std::unique_ptr<Writer> writer_;
};
