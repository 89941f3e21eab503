#pragma once
// The compliance gate's full-screen page: a dark veil over everything and one centred
// panel with the game's title, a heading, the explanation, the privacy-policy button and
// the buttons of the current phase. Built with the HUD's kit and theme.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Canvas;
class Control;
}  // namespace engine

class CityGateScreen {
  public:
    using Callback = std::function<void()>;

    struct Page {
        std::string heading;
        std::string body;
        bool policy_enabled = false;
        Callback read_policy;
        std::vector<std::pair<std::string, Callback>> buttons;  // caption, what it does
        // A toast at the bottom, over the panel, as the HUD shows one (the HUD is hidden
        // behind the gate); empty for none.
        std::string note;
    };

    static constexpr const char* TITLE = "半程重来";
    static constexpr const char* POLICY = "阅读游戏隐私政策";

    // Under `parent` (the top layer's root); the veil that holds it all. The canvas
    // measures the body, so that the panel fits its text and stays centred.
    static engine::Control* build(engine::Control& parent, const Page& page,
                                  const engine::Canvas& canvas);
};
