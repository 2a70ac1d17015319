#include "objects3d/MyModelContainer.hpp"

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "objects3d/MySubModel.hpp"
#include "scene/ModelLoader.hpp"

namespace torvane {

MyModelContainer::MyModelContainer() = default;

void MyModelContainer::setFileName(const std::string& name)
{
    if (name == fileName_) {
        return;
    }
    clean(false);
    fileName_ = name;
    TorvaneEngine* e = engine();
    if (name.empty() || !e) {
        return;
    }
    const app::Liveness::Watch alive = life_.watch();
    e->assetCache().LoadModel(
        name,
        [this, alive](const std::string& address, std::shared_ptr<ModelLoader> model) {
            // The answer for a file given up meanwhile would show the wrong model.
            if (alive.expired() || address != fileName_) {
                return;
            }
            onModelLoaded(std::move(model));
        },
        200);
}

void MyModelContainer::clean(bool dispose)
{
    if (dispose) {
        life_.renew();  // a container filled again afterwards hears its new loads
    }
    MyObjectContainer3D::clean(dispose);
}

void MyModelContainer::onModelLoaded(std::shared_ptr<ModelLoader> model)
{
    loader_ = std::move(model);
    Init();
}

void MyModelContainer::Init()
{
    // A copy: binding may add or drop children of the sub-models, never of this container.
    const auto children = Node::children();
    for (const auto& child : children) {
        if (auto* sub = dynamic_cast<MySubModel*>(child.get())) {
            sub->bind(loader_);
        }
    }
    MyObjectContainer3D::Init();
}

const js::ClassTable& MyModelContainer::table()
{
    using C = MyModelContainer;
    static const js::ClassTable t = [] {
        js::ClassBuilder<C> b("MyModelContainer", &MyObjectContainer3D::table());
        b.writeOnly("fileName", [](C& c, std::string v) { c.setFileName(v); }).method("Init", [](C& c) { c.Init(); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
