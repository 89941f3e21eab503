// Rebuilding the phone's stock page after a press: the whole page built anew and drawn
// once, after sixty days of quotes, with shares held, open orders and street notes. The
// arg picks the tab: 0 quote, 1 company, 2 orders, 3 news.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/headless/recording_canvas.h"
#include "engine/text.h"
#include "model/economy.h"
#include "ui/hud.h"
#include "ui/stock_panel.h"

namespace {

void sixty_days(CityEconomy& e) {
    e.earn(2000000, "外卖收入");
    for (int d = 0; d < 60; ++d) {
        e.advance_minutes(120.0);
        e.collect_clue(d % 2 ? "market" : "passenger");
        if (d == 50) {
            for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) e.trade(i, 20, true);
        }
        e.advance_minutes(1320.0);
    }
    e.advance_minutes(150.0);  // 11:30 on day 61
    for (int i = 0; i < 4; ++i) e.place_order(i, 5, e.prices[i] + 200, "sell");
    for (int i = 0; i < 4; ++i) e.place_order(i, 5, e.prices[i] - 200, "buy");
}

void BM_StockPageRebuild(benchmark::State& state) {
    static const char* TABS[] = {"行情", "公司", "委托", "消息"};
    CityEconomy e(42);
    sixty_days(e);
    engine::Control top(Rect{0, 0, 1280, 720});
    CityHUD hud(top);
    hud.stock_tab = TABS[state.range(0)];
    hud.selected_stock = 3;
    engine::RecordingCanvas canvas;
    canvas.set_font(
        engine::Font::load(std::string(HALFWAY_SOURCE_DIR) + "/assets/fonts/game-font.ttc"));
    for (auto _ : state) {
        engine::Panel* p = hud.base_panel("我的手机", true);
        auto* content = p->add<engine::Control>(Rect{20, 150, 1120, 490});
        CityStockPanel::build(hud, content, e);
        canvas.begin_frame();
        top.draw_tree(canvas);
        benchmark::DoNotOptimize(canvas.calls().size());
    }
    state.counters["candles"] = double(e.candles[3].size());
    state.counters["calls"] = double(canvas.calls().size());
}
BENCHMARK(BM_StockPageRebuild)
    ->DenseRange(0, 3)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
