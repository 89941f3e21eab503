#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/canvas.h"
#include "engine/controls.h"
#include "ui/touch_brake.h"
#include "ui/touch_stick.h"

class CityEconomy;

// The interface over the world: status and objective, the permanent buttons, the mini-map,
// the toast and the one modal panel. It holds no game rules; presses come out as action ids.
//
// The 1280 x 720 layout: status and objective at the top left; phone, goals, help, then the
// backpack and the mini-map under them at the top right; down the right column (x 1010,
// 230 wide, the brake pad's) the car status, the brake, the dispatch button with the
// slow-mode button beside it, and the interact button at the bottom; the stick with its
// caption at the bottom left; the toast at the bottom centre, over everything.
//
// On a screen wider than 16:9 the canvas shows more of its plane on both sides (see
// engine::Letterbox): the left group (status, objective, stick) and the right group (the
// buttons, the mini-map, the column) move out with the screen's edges, each as far from its
// edge as on the canvas; the toast, the panels and the scenes stay on the canvas in the middle.
class CityHUD {
  public:
    using Choices = std::vector<std::pair<std::string, std::string>>;  // caption, action id

    static constexpr double TOAST_SECONDS = 7.0;
    static constexpr double TOAST_WIDTH = 680.0;
    static constexpr double TOAST_WRAP = 648.0;
    static constexpr double TOAST_BOTTOM = 704.0;
    static constexpr double TOAST_MIN_HEIGHT = 58.0;
    static constexpr double TOAST_MAX_HEIGHT = 124.0;

    static constexpr Rect WIDE_PANEL{60, 30, 1160, 660};
    static constexpr Rect NORMAL_PANEL{275, 40, 730, 640};
    // Where a phone page is built, in the phone panel's coordinates: below the title and
    // the tabs, 1112 x 490. The page builders get a control of this size as their panel
    // and lay out inside (0, 0, 1112, 490); a long page scrolls in a ScrollBox of its own.
    static constexpr Rect PHONE_PAGE{24, 154, 1112, 490};
    // The mini-map's box, and the city drawn into it.
    static constexpr Rect MINIMAP_BOX{1025, 142, 215, 145};
    static constexpr double MINIMAP_INSET = 12.0;
    static constexpr Vec2 MINIMAP_SIZE{190.0, 120.0};
    // The taxi dispatch button's place on the canvas.
    static constexpr Rect DISPATCH_BOX{1010, 522, 230, 70};

    // Builds the permanent controls under `root_parent` (the interface layer's root).
    explicit CityHUD(engine::Control& root_parent);
    ~CityHUD();
    CityHUD(const CityHUD&) = delete;
    CityHUD& operator=(const CityHUD&) = delete;

    Signal<std::string> action;
    Signal<int, int, bool> trade;
    Signal<int, int, int64_t, std::string> order;
    Signal<int64_t> cancel_order;

    engine::Control* root = nullptr;
    engine::Panel* status_panel = nullptr;
    engine::Label* stats = nullptr;
    engine::Paragraph* quest = nullptr;
    engine::Panel* quest_panel = nullptr;
    engine::Button* interact = nullptr;
    CityStick stick;
    CityBrake brake;
    engine::Button* dispatch = nullptr;
    engine::Button* careful = nullptr;
    // The car status sits on a plate of its own, shown while it has text.
    engine::Panel* car_plate = nullptr;
    engine::Label* car_status = nullptr;
    engine::Label* stick_caption = nullptr;
    engine::Control* minimap = nullptr;
    engine::Panel* toast_panel = nullptr;
    engine::Paragraph* hint = nullptr;
    double toast_seconds = 0.0;
    engine::Control* overlay = nullptr;
    bool panel_open = false;
    std::string target;
    // Places of the city this build does not open: no dot on the maps, nothing to pick.
    std::vector<std::string> closed_places;
    Vec2 player_position;
    bool indoors = false;
    // The platform is Android: the phone shows the account button.
    bool android = false;

    // The phone's stock-page selections; they survive the rebuilding of the phone.
    int quantity = 10;
    int selected_stock = 0;
    std::string stock_tab = "行情";
    int64_t limit_price = 0;  // fen; 0 starts from the current price
    // The page the phone was last opened on ("stocks", "book", "life" or "pack").
    std::string phone_page;

    // Widget kit.
    static engine::BoxStyle box(Color color);
    static engine::Panel* panel(const Rect& r, Color color, engine::Control* parent);
    static engine::Label* text(const std::string& value, Vec2 pos, double font_size,
                               engine::Control* parent);
    static engine::Paragraph* paragraph(const std::string& value, const Rect& r, double font_size,
                                        engine::Control* parent);
    static engine::Button* button(const std::string& value, const Rect& r,
                                  std::function<void()> callback, engine::Control* parent);
    static engine::ButtonLooks button_looks();

    enum class Edge { left, right };
    // Keeps a control of `root` with the screen's left or right edge: its rect now is its
    // place on the canvas, and it stands as far from that edge of the screen as from the
    // canvas's, wherever the layout finds the screen's edges.
    void pin(engine::Control* c, Edge edge);

    void close_panel();
    engine::Panel* base_panel(const std::string& title, bool wide = false);
    void dialog(const std::string& title, const std::string& body, const Choices& choices);
    void toast(const std::string& message);
    // The toast stays above an overlay just added under `root` (a scene, the wash game).
    void keep_toast_on_top();
    const std::string& toast_text() const;

    // Opens the phone on "stocks", "book", "life" or "pack"; any other page is "life".
    void phone(const CityEconomy& e, const std::string& page = "stocks");
    // The check before a market order of `quantity` shares; an unknown company opens nothing.
    void confirm_trade(const CityEconomy& e, int index, bool buying);
    // The check before a limit order on `selected_stock`; kind "buy", "sell" or "stop",
    // anything else (or an unknown company) opens nothing.
    void confirm_order(const CityEconomy& e, const std::string& kind);

    void update(const CityEconomy& e, const std::string& objective, const std::string& context,
                Vec2 pos, bool inside);
    // While driving the brake pad shows (and listens unless a panel is open), with the fuel.
    void driving_ui(bool value, double fuel);
    void careful_ui(bool available, bool enabled, bool driving);
    // Counts the toast down; runs every frame, also while a panel is open.
    void process(double delta);
    // Fits the toast and the objective panels to their text; needs a canvas to measure.
    void layout(const engine::Canvas& c);
    // What the HUD draws over the world this frame, laid out first, in canvas units: every
    // shown control (a full-screen layer by what it holds), the stick and the brake pad.
    // Empty while the HUD is hidden.
    void screen_cover(const engine::Canvas& c, std::vector<Rect>& out);

    // The status text and whether it is shown in the warning colour.
    static std::string status_text(const CityEconomy& e, Vec2 pos, bool inside);
    static bool status_warning(const CityEconomy& e);
    // The slow-mode caption: "平稳慢行" or "护汤慢走" with "：开" or "：关".
    static std::string careful_caption(bool enabled, bool driving);
    // Where a world point lands on the mini-map, in the box's own coordinates.
    static Vec2 minimap_point(Vec2 world);

  private:
    class DialogPanel;
    // The veil of a new panel, the old one closed.
    engine::Control* _open_overlay();
    // A panel's title and its close button.
    void _title(engine::Panel* p, const std::string& title);
    void _ledger_page(engine::Control* page, const CityEconomy& e);
    // Buttons that only work while no panel is open follow panel_open at once.
    void _panel_changed();
    // The edge groups where the screen's edges are.
    void _place_pinned();
    struct Pinned {
        engine::Control* control;
        Vec2 home;  // on the canvas
        Edge edge;
    };
    std::vector<Pinned> pinned_;
    Vec2 stick_home_, brake_home_;
    // How far the screen's left and right edges lie from the canvas's (negative to the left;
    // 0 on a 16:9 screen or a narrower one), as the last layout found them.
    double left_shift_ = 0.0;
    double right_shift_ = 0.0;
    engine::Control* toast_host_ = nullptr;
    // The canvas the last frame laid out with, to size a dialog as it opens.
    const engine::Canvas* measure_ = nullptr;
    bool toast_dirty_ = false;
    std::string quest_fitted_;
};
