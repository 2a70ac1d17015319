#pragma once

#include <list>
#include <map>
#include <utility>
#include <vector>

namespace torvane {

// A map that walks in insertion order (levels and their objects), with logarithmic look-up.
template <class Key, class Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    OrderedMap() = default;
    // The index points into the list, so a copy rebuilds it; a move keeps list nodes in place.
    OrderedMap(const OrderedMap& other)
    {
        for (const auto& entry : other.entries_) {
            insert_or_assign(entry.first, entry.second);
        }
    }
    OrderedMap& operator=(const OrderedMap& other)
    {
        if (this != &other) {
            OrderedMap copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    Value* find(const Key& key)
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    const Value* find(const Key& key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    bool contains(const Key& key) const { return index_.contains(key); }

    // A key already present keeps its place.
    Value& insert_or_assign(const Key& key, Value value)
    {
        if (Value* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        entries_.emplace_back(key, std::move(value));
        index_.emplace(key, std::prev(entries_.end()));
        return entries_.back().second;
    }
    Value& at_or_append(const Key& key)
    {
        if (Value* existing = find(key)) {
            return *existing;
        }
        return insert_or_assign(key, Value{});
    }
    void erase(const Key& key)
    {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_.erase(it->second);
            index_.erase(it);
        }
    }
    void clear()
    {
        entries_.clear();
        index_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // A copy to walk while callbacks change the map.
    std::vector<Entry> snapshot() const { return {entries_.begin(), entries_.end()}; }
    std::vector<Key> keys() const
    {
        std::vector<Key> out;
        out.reserve(entries_.size());
        for (const auto& entry : entries_) {
            out.push_back(entry.first);
        }
        return out;
    }

private:
    std::list<Entry> entries_;
    std::map<Key, typename std::list<Entry>::iterator> index_;
};

}  // namespace torvane
