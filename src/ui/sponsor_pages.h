#pragma once
// The pages of the sponsor rewards, built with the HUD's kit as its panels: the sponsor
// board, the settlement page, the advert privacy page and the loading panels. They lay out
// what the sponsor-rewards controller decided; their buttons call its callbacks.
#include <cstdint>
#include <functional>
#include <string>

class CityHUD;

namespace engine {
class Canvas;
class Panel;
}  // namespace engine

class CitySponsorPages {
  public:
    using Callback = std::function<void()>;

    // What the main button of a page says and does.
    struct MainButton {
        std::string caption;
        bool enabled = true;
        std::string note;
        Callback pressed;
    };

    struct Board {
        bool test_mode = false;
        int64_t remaining = 0;  // sponsor rewards left today
        MainButton main;
        Callback privacy;  // "广告与隐私说明"
    };

    struct Settlement {
        std::string title;
        int64_t amount = 0;  // fen
        std::string detail;
        bool claimed = false;
        MainButton main;
        // "继续接客" and "回到街区" when set, else "继续游戏".
        Callback next_passenger;
        Callback close;
        // Measures the receipt, so that all of it scrolls; none keeps the box's height.
        const engine::Canvas* canvas = nullptr;
    };

    struct Privacy {
        bool consent_choice = false;  // "暂不同意" / "同意并观看"
        bool consent_given = false;  // without the choice: "关闭广告授权", else "返回赞助牌"
        Callback read_policy;
        Callback decline;
        Callback agree;
        Callback revoke;
        Callback board;
    };

    static engine::Panel* board(CityHUD& h, const Board& page);
    static engine::Panel* settlement(CityHUD& h, const Settlement& page);
    static engine::Panel* privacy(CityHUD& h, const Privacy& page);
    // A panel the player cannot dismiss: its own close button is disabled. With a cancel
    // callback it offers "取消加载，继续游戏".
    static engine::Panel* loading(CityHUD& h, const std::string& title, const std::string& body,
                                  const Callback& cancel = {});

    static std::string board_title(bool test_mode);
    static std::string board_explanation(int64_t remaining);
    static const char* const PRIVACY_TEXT;
};
