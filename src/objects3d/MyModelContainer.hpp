#pragma once

#include <memory>
#include <string>

#include "objects3d/MyObjectContainer3D.hpp"
#include "platform/app/Liveness.hpp"

namespace torvane {

class ModelLoader;

// A container that loads one model file and hands it to its `MySubModel` children, each of
// which shows one part of the file. The base of the vehicle; no factory of its own.
class MyModelContainer : public MyObjectContainer3D {
public:
    MyModelContainer();

    static const js::ClassTable& table();
    const js::ClassTable& classTable() const override { return table(); }

    const std::string& fileName() const { return fileName_; }
    // A new name cleans the container (children and body go) and loads the file.
    void setFileName(const std::string& name);
    // Binds every direct sub-model child to the loaded model, then the container's own Init.
    void Init() override;
    void clean(bool dispose = true) override;

    const std::shared_ptr<ModelLoader>& loader() const { return loader_; }

protected:
    // The loaded model has arrived (null when the load failed).
    virtual void onModelLoaded(std::shared_ptr<ModelLoader> model);
    void setLoader(std::shared_ptr<ModelLoader> model) { loader_ = std::move(model); }

private:
    std::shared_ptr<ModelLoader> loader_;
    std::string fileName_;
    // Load completions watch it: a container released or disposed before its model arrives
    // hears nothing.
    app::Liveness life_;
};

}  // namespace torvane
