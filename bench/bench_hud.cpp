// The HUD's costs: a whole headless game frame with every permanent control, the mini-map
// and a toast on show (compare BM_HeadlessGameFrame), and the phone rebuilt after a press
// on its ledger page of 100 entries.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/app.h"
#include "engine/controls.h"
#include "engine/headless/headless_backend.h"
#include "engine/headless/recording_canvas.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "game/city_game.h"
#include "model/economy.h"
#include "ui/hud.h"

static void BM_HeadlessGameFrameWithWholeHud(benchmark::State& state) {
    char tmpl[] = "/tmp/halfway-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        engine::HeadlessBackend backend;
        engine::App app(backend, engine::Platform());
        CityGame game(app, GameOptions{dir, 1});
        game.start();
        game.hud->close_panel();
        game.player->jump_to({1080, 740});
        game.player->set_driving(true);
        game.destination = "taxi";
        backend.key_down(SDL_SCANCODE_D);
        app.step(1.0 / 60.0);
        for (auto _ : state) {
            // The root does not hand over the slow mode yet; the HUD shows it all the same.
            game.hud->careful_ui(true, false, true);
            if (game.hud->toast_text().empty())
                game.toast("碰撞了，平稳度 −18。松开摇杆再调整方向。");
            app.step(1.0 / 60.0);
        }
    }
    std::filesystem::remove_all(dir);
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
