#include "ui/work_panel.h"

#include "ui/hud.h"

void CityWorkPanel::offers(CityHUD& h, const CityEconomy& e, const CityJobs& jobs,
                           const std::string& kind, int page) {
    (void)e, (void)jobs, (void)page;
    h.base_panel(kind == "taxi"     ? "出租车调度"
                 : kind == "errand" ? "街坊委托"
                                    : "面馆外卖订单",
                 true);
}
