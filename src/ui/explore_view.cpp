#include "ui/explore_view.h"

void CityExploreView::draw(engine::Canvas& c) const {
    (void)c;
}
