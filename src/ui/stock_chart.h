#pragma once
// The quote tab's candle chart. Takes no pointer input.
#include <vector>

#include "engine/controls.h"
#include "model/economy.h"

class StockChart : public engine::Control {
  public:
    // Right of the plot: the price labels; under it: the caption.
    static constexpr double LABEL_COLUMN = 70.0;
    static constexpr double CAPTION_ROW = 32.0;

    explicit StockChart(const Rect& r);
    std::vector<Candle> series;  // oldest first

  protected:
    void draw(engine::Canvas& c) override;
};
