/*
 * Draws the candles of a series against a price scale fitted to their lows and highs. Each draw
 * first finds the range, then maps prices to heights for the grid, the labels and the candles, so
 * all three agree. Prices are in fen and are turned into yuan only for the labels.
 */
#include "ui/stock_chart.h"

#include <algorithm>
#include <cmath>

#include "core/strf.h"
#include "model/economy.h"
#include "ui/theme.h"

namespace {

const Color RISING = Color::hex("ed977b");
const Color FALLING = Color::hex("8ac8b1");
const Color GRID = theme::CREAM.with_alpha(theme::alpha(0x2e));
constexpr double LABEL_SIZE = 15.0;
constexpr double CAPTION_SIZE = 16.0;

}  // namespace

StockChart::StockChart(const Rect& r) : Control(r) {
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void StockChart::draw(engine::Canvas& c) {
    // An empty series draws nothing, not even the grid; front() below needs at least one candle.
    if (series.empty()) return;
    double low = static_cast<double>(series.front().l);
    double high = static_cast<double>(series.front().h);
    for (const Candle& k : series) {
        low = std::min(low, static_cast<double>(k.l));
        high = std::max(high, static_cast<double>(k.h));
    }
    // A flat series still gets a few fen of room above and below.
    const double margin = std::max(3.0, (high - low) * 0.12);
    low -= margin;
    high += margin;

    const double plot_w = std::max(0.0, rect().w - LABEL_COLUMN);
    const double plot_h = std::max(0.0, rect().h - CAPTION_ROW);
    // The y axis runs downward: high maps to 0 and low to plot_h.
    auto y_of = [&](double v) { return plot_h * (1.0 - (v - low) / (high - low)); };

    for (int k = 0; k <= 3; ++k) {
        const double y = plot_h * k / 3.0;
        c.line({0, y}, {plot_w, y}, 1.0, GRID);
        const std::string label = strf("%.2f", (high - (high - low) * k / 3.0) / 100.0);
        // Very large prices shrink to stay inside the label column.
        double size = LABEL_SIZE;
        const double width = c.measure_text(label, size).x;
        // Text width is taken to grow in step with its size: a label measuring 124 against the 62
        // allowed is drawn at half size.
        if (width > LABEL_COLUMN - 8.0) size *= (LABEL_COLUMN - 8.0) / width;
        c.text({plot_w + 6.0, y}, label,
               engine::TextStyle{size, theme::DIM_TEXT, engine::Align::Left, 0.0,
                                 engine::VAlign::Middle});
    }

    const double n = static_cast<double>(series.size());
    // Room for at least 24 candles is assumed, so a short series keeps narrow bodies and does not
    // stretch across the plot.
    const double step = plot_w / std::max(24.0, n);
    const double body_w = std::max(2.0, step * 0.6);
    for (size_t k = 0; k < series.size(); ++k) {
        const Candle& candle = series[k];
        // A close equal to the open counts as rising.
        const Color color = candle.c >= candle.o ? RISING : FALLING;
        // Counted from the right edge, so the newest candle stays there and a short series leaves
        // its gap on the left. With 12 candles on a 480 plot the step is 20: the last centre is at
        // 470, the first at 250.
        const double x = plot_w - (n - static_cast<double>(k) - 0.5) * step;
        c.line({x, y_of(static_cast<double>(candle.h))}, {x, y_of(static_cast<double>(candle.l))},
               1.5, color);
        const double yo = y_of(static_cast<double>(candle.o));
        const double yc = y_of(static_cast<double>(candle.c));
        // When open and close meet, the body would have no height; it gets 2, centred on the
        // price.
        const double body_h = std::max(2.0, std::abs(yo - yc));
        const double mid = (yo + yc) / 2.0;
        c.rect({x - body_w / 2.0, mid - body_h / 2.0, body_w, body_h}, color);
    }

    c.text({0, rect().h - CAPTION_ROW / 2.0},
           strf("%d 分钟 K 线 · 红涨绿跌 · 最近 %d 个报价", CityEconomy::QUOTE_MINUTES,
                static_cast<int>(series.size())),
           engine::TextStyle{CAPTION_SIZE, theme::DIM_TEXT, engine::Align::Left, 0.0,
                             engine::VAlign::Middle});
}
