#pragma once

#include "platform/js/ScriptObject.hpp"

namespace torvane {

class Stage;
class TorvaneEngine;

// Script object over the pointer: position in view coordinates and the two button states.
class MyMouse final : public js::ScriptObject {
public:
    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    MyMouse(const Stage& stage, const TorvaneEngine& engine) : stage_(stage), engine_(engine) {}

    double x() const;
    double y() const;
    bool isLeftMouseDown() const;
    bool isRightMouseDown() const;

private:
    const Stage& stage_;
    const TorvaneEngine& engine_;
};

}  // namespace torvane
