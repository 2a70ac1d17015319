/*
 * Registers a maker under each widget's script name, so that the engine's factory table can create
 * widgets without knowing their types.
 */
#include "overlay/WidgetFactories.hpp"

#include <memory>

#include "engine/FactoryTable.hpp"
#include "engine/ScriptGameObject.hpp"
#include "overlay/MyButton.hpp"
#include "overlay/MyContainer.hpp"
#include "overlay/MyDialog.hpp"
#include "overlay/MyImage.hpp"
#include "overlay/MyLabel.hpp"
#include "overlay/MyList.hpp"
#include "overlay/MyRect.hpp"
#include "overlay/MyTextInput.hpp"

namespace torvane {

namespace {

// `T` needs a default constructor and must derive from `js::ScriptObject`. Nothing is built at
// registration: each call of the returned maker creates a new widget and wraps it in its own
// `ScriptGameObject`, which is given shared ownership of it.
template <class T>
FactoryTable::Maker maker()
{
    return [] { return std::make_shared<ScriptGameObject>(std::shared_ptr<js::ScriptObject>(std::make_shared<T>())); };
}

}  // namespace

void WidgetFactories::addTo(FactoryTable& table)
{
    table.add("button", maker<MyButton>());
    table.add("label", maker<MyLabel>());
    table.add("textinput", maker<MyTextInput>());
    table.add("list", maker<MyList>());
    table.add("rectangle", maker<MyRect>());
    table.add("image", maker<MyImage>());
    table.add("container", maker<MyContainer>());
    table.add("dialog", maker<MyDialog>());
}

}  // namespace torvane
