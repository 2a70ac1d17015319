/*
 * Builds an alert in one call: limits the size, makes the dialog, hands over the callbacks, adds
 * the text area and opens it.
 */
#include "overlay/AppAlert.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/ScrollText.hpp"

namespace torvane {

std::shared_ptr<AppDialog> AppAlert::show(const std::string& title, const std::string& text, double width,
                                          double height, std::function<void()> onOk, std::function<void()> onCancel,
                                          TorvaneEngine* engine)
{
    // NaN takes the minimum too: a dialog needs a size to be centred.
    width = std::isnan(width) ? kMinimumSize : std::max(width, kMinimumSize);
    height = std::isnan(height) ? kMinimumSize : std::max(height, kMinimumSize);
    auto dialog = std::make_shared<AppDialog>(title, engine);
    dialog->setSize(width, height);
    // The text area does the scrolling, so the panel itself stays fixed.
    dialog->setScrollEnabled(false);
    dialog->onOk = std::move(onOk);
    dialog->onCancel = std::move(onCancel);
    // At the minimum size of 300 by 300 the area is 290 by 95.
    auto area = std::make_shared<ui::ScrollText>(width - 10, height - 205);
    area->setVerticalScrollPolicy(ui::ScrollPolicy::Auto);
    area->setHasElasticEdges(true);
    area->setText(text);
    dialog->addContentAt(area, 0);
    // Without a layer this opens nothing, yet the dialog is still returned; isOpened() tells.
    dialog->Open();
    return dialog;
}

}  // namespace torvane
