#include "platform/js/ClassTable.hpp"

namespace torvane::js {

ClassTable::ClassTable(std::string name, const ClassTable* base, std::vector<ClassMember> members)
    : name_(std::move(name)), base_(base), members_(std::move(members))
{
    for (std::size_t i = 0; i < members_.size(); ++i) {
        members_[i].owner = this;
        index_[members_[i].name] = i;  // a repeated name: the later declaration wins
    }
}

const ClassMember* ClassTable::find(std::string_view name) const
{
    for (const ClassTable* t = this; t; t = t->base_) {
        if (auto it = t->index_.find(name); it != t->index_.end()) return &t->members_[it->second];
    }
    return nullptr;
}

bool ClassTable::hasMethod(std::string_view name) const
{
    const ClassMember* m = find(name);
    return m && m->isMethod();
}

bool ClassTable::isA(const ClassTable& other) const
{
    for (const ClassTable* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

Value ClassTable::getProperty(ScriptObject& object, std::string_view name) const
{
    const ClassMember* m = find(name);
    if (!m || !m->getter) return {};
    return m->getter(object);
}

bool ClassTable::setProperty(ScriptObject& object, std::string_view name, const Value& value) const
{
    const ClassMember* m = find(name);
    if (!m || !m->setter) return false;
    m->setter(object, value);
    return true;
}

}  // namespace torvane::js
