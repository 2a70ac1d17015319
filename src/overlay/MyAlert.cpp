/*
 * Builds a dialog around one scrolling text, with the text's size worked out once, in the
 * constructor, from the clamped dialog size.
 */
#include "overlay/MyAlert.hpp"

#include <algorithm>
#include <cmath>

namespace torvane {

namespace {
// NaN takes the minimum too: an alert needs a size to be placed.
double atLeastMinimum(double side)
{
    // std::max alone would hand a NaN side back, because comparing with NaN is false.
    return std::isnan(side) ? MyAlert::kMinimumSize : std::max(side, MyAlert::kMinimumSize);
}
}  // namespace

MyAlert::MyAlert(const std::string& title, const std::string& text, double width, double height, TorvaneEngine* engine)
    : MyDialog(engine)
{
    // Clamped before the text area is sized: a height of 100 becomes 300 and leaves the text 95.
    width = atLeastMinimum(width);
    height = atLeastMinimum(height);
    setTitle(title);
    panel().setSize(width, height);
    panel().setScrollEnabled(false);
    area_ = std::make_shared<ui::ScrollText>(width - 10, height - 205);
    area_->setVerticalScrollPolicy(ui::ScrollPolicy::Auto);
    area_->setHasElasticEdges(true);
    area_->setText(text);
    panel().addContentAt(area_, 0);
}

const js::ClassTable& MyAlert::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyAlert>("MyAlert", &MyDialog::table()).build();
    return t;
}

}  // namespace torvane
