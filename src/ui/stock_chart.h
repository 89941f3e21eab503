#pragma once
// The quote tab's candle chart. Takes no pointer input.
#include <vector>

#include "engine/controls.h"
#include "model/economy.h"

class StockChart : public engine::Control {
  public:
    explicit StockChart(const Rect& r);
    std::vector<Candle> series;  // oldest first

  protected:
    void draw(engine::Canvas& c) override;
};
