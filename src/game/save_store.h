#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/json_util.h"

// The one save file: read once at start, written whole through a temporary file with a
// backup of the previous save. A file that was refused blocks every write for the run,
// so the player's damaged save is never overwritten. A missing save is a first start: the
// backup is never read.
//
// Writes run in order on one writer thread of the store's own, so the disk's slowness never
// stalls a frame: `queue` hands a save over and returns, `write` and `save_now` wait for
// theirs. Only one thread (the game's) may hand saves over.
class CitySave {
  public:
    static constexpr const char* FILE_NAME = "city-save.json";
    // The largest file a start reads, and so the largest save the writer writes.
    static constexpr size_t MAX_BYTES = 1000000;
    // The save format's version, written by the envelope and checked at start.
    static constexpr int VERSION = 2;

    explicit CitySave(std::string save_path = {});
    // Waits for the last handed save to be written.
    ~CitySave();
    CitySave(const CitySave&) = delete;
    CitySave& operator=(const CitySave&) = delete;

    std::string path;
    bool blocked = false;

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
    // Looks at a built save before it is written: "" lets it through, anything else is the
    // reason it is not written. Runs on the writer's thread.
    using Check = std::function<std::string(const json&)>;
    void set_check(Check check);

    // True when the file now holds `data`; waits for the write. A save the next start would
    // refuse (longer than MAX_BYTES, a number JSON cannot hold, text that is not UTF-8) or
    // that the check refuses is not written: a line on stderr says why, and it fails like a
    // disk error, the last save staying as it was.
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

    // The file written: `path`, or the file its link points to. The backup and the
    // temporary files sit beside it (files::replace_file); those get names nobody can guess,
    // ending in TMP_SUFFIX and BAK_TMP_SUFFIX.
    std::string target() const { return target_.empty() ? path : target_; }
    std::string bak_path() const { return target() + ".bak"; }
    static constexpr const char* TMP_SUFFIX = ".tmp";
    static constexpr const char* BAK_TMP_SUFFIX = ".bak.tmp";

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
    std::mutex check_lock_;
    Check check_;
    bool swept_ = false;  // only the writer's thread touches it
    std::unique_ptr<Writer> writer_;
};
