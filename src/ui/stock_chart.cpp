#include "ui/stock_chart.h"

StockChart::StockChart(const Rect& r) : Control(r) {
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void StockChart::draw(engine::Canvas& c) {
    (void)c;
}
