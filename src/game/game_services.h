#pragma once
// The narrow ways a controller reaches the rest of the game: a toast, a save, a scene and the
// settlement page. Each controller is handed the ones it uses and nothing else.
#include <cstdint>
#include <functional>
#include <string>

class Toaster {
  public:
    virtual ~Toaster() = default;
    virtual void toast(const std::string& message) = 0;
};

class Saver {
  public:
    virtual ~Saver() = default;
    // Writes the whole state and waits: true when the file now holds it. Use it only where
    // the answer matters (a payment bound to its save, a closing gate).
    virtual bool save_now() = 0;
    // Hands the state to the writer and goes on; a failure is told when the writer reports it.
    virtual void queue_save() = 0;
};

// A short scene between two moments, over the HUD. Its detail is toasted when it ends.
struct Scene {
    std::string kind;  // "pickup", "delivery", "delivery_stop", "rest", "night" or "bus"
    std::string title;
    std::string detail;
    // The clock before the scene's time passed; below 0 when no time passes in it.
    int64_t before_day = -1;
    double before_minute = -1;
    // Once the scene has ended (played out, skipped or cut short).
    std::function<void()> after = {};
};

class ScenePlayer {
  public:
    virtual ~ScenePlayer() = default;
    // Ends any scene still playing, then starts this one.
    virtual void play(Scene scene) = 0;
};

// The page that settles a paid job, where an advert service offers to double it.
class Settlements {
  public:
    virtual ~Settlements() = default;
    // Makes the offer for a job just paid; false when none is made (no service, or one busy).
    virtual bool offer(int64_t amount, const std::string& title, const std::string& detail,
                       const std::string& next_action = "continue") = 0;
    // The current offer's id; "" when there is none.
    virtual std::string current_offer() const = 0;
    // Opens the page of the current offer.
    virtual void open_settlement() = 0;
};
