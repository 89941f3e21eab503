// The HUD's costs: a whole headless game frame with every permanent control, the mini-map
// and a toast on show (compare BM_HeadlessGameFrame), and the phone rebuilt after a press
// on its ledger page of 100 entries.
#include <benchmark/benchmark.h>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "game/game_parts.h"
#include "headless_game.h"
#include "model/economy.h"
#include "ui/hud.h"

static void BM_HeadlessGameFrameWithWholeHud(benchmark::State& state) {
    HeadlessGame g;
    g.game.player().jump_to({1080, 740});
    g.game.player().set_driving(true);
    g.game.state.taxi_stage = TaxiStage::returning;
    g.game.state.careful_mode = true;  // the slow-mode button shows
    g.backend.key_down(SDL_SCANCODE_D);
    g.step();
    for (auto _ : state) {
        if (g.game.hud().toast_text().empty())
            g.game.toast("碰撞了，平稳度 −18。松开摇杆再调整方向。");
        g.step();
    }
}
BENCHMARK(BM_HeadlessGameFrameWithWholeHud)->Unit(benchmark::kMicrosecond);

static void BM_PhoneLedgerRebuildAfterAPress(benchmark::State& state) {
    engine::RecordingCanvas canvas;
    std::string font = engine::Platform().find_resource("assets/fonts/game-font.ttc");
    if (!font.empty()) canvas.set_font(engine::Font::load(font));
    engine::Control screen(Rect(0, 0, 1280, 720));
    screen.set_mouse_filter(engine::MouseFilter::Ignore);
    CityHUD hud(screen);
    CityEconomy e(1);
    for (size_t i = 0; i < CityEconomy::MAX_LEDGER; ++i) {
        e.minute = 480 + static_cast<double>(i);
        e.add_entry(i % 2 ? "送餐 · 老陈面馆到远航写字楼" : "便利店 · 热包子和矿泉水",
                    i % 2 ? 2350 : -900);
    }
    hud.phone(e, "book");
    screen.fit_tree(canvas);
    for (auto _ : state) {
        // The ledger tab as a finger presses it: the whole phone is built anew and laid out.
        engine::Button* tab = engine::find_button(screen, "收支账本");
        engine::PointerEvent p;
        p.kind = engine::PointerKind::Touch;
        p.pos = tab->global_rect().center();
        p.phase = engine::PointerPhase::Down;
        screen.handle_pointer(p);
        p.phase = engine::PointerPhase::Up;
        screen.handle_pointer(p);
        hud.layout(canvas);
        screen.fit_tree(canvas);
        benchmark::DoNotOptimize(hud.overlay);
    }
}
BENCHMARK(BM_PhoneLedgerRebuildAfterAPress)->Unit(benchmark::kMicrosecond);
