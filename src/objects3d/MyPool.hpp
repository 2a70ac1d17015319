#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <spdlog/spdlog.h>

#include "objects3d/PoolType.hpp"

namespace torvane {

// A keyed pool of reusable objects. It never shrinks: what is given back stays for the life of
// the pool, so objects removed and made again (spawned copies, levels) reuse what they left.
template <class T>
class MyPool {
public:
    using Create = std::function<std::shared_ptr<T>()>;
    using Reset = std::function<void(T&)>;

    static constexpr std::size_t growthValue = 1;

    // A free object of the key; when there is none, `growthValue` new ones from `create`.
    std::shared_ptr<T> GetObject(const std::string& key, const Create& create, const Reset& reset = {})
    {
        auto found = poolList.find(key);
        if (found == poolList.end()) {
            found = poolList.emplace(key, PoolType<T>(0)).first;
            grow(found->second, create);
        }
        PoolType<T>& pool = found->second;
        while (true) {
            spdlog::debug("pool: {}, counter: {}", key, pool.counter);
            if (pool.counter > 0) {
                --pool.counter;
                std::shared_ptr<T> object = std::move(pool.data[pool.counter]);
                if (object) {
                    if (reset) {
                        reset(*object);
                    }
                    return object;
                }
                continue;  // an empty slot left by a failed create
            }
            if (!grow(pool, create)) {
                return nullptr;
            }
        }
    }

    void DisposeObject(const std::string& key, std::shared_ptr<T> object)
    {
        PoolType<T>& pool = poolList[key];
        if (pool.data.size() <= pool.counter) {
            pool.data.resize(pool.counter + 1);
        }
        pool.data[pool.counter] = std::move(object);
        ++pool.counter;
    }

    const PoolType<T>* pool(const std::string& key) const
    {
        const auto found = poolList.find(key);
        return found == poolList.end() ? nullptr : &found->second;
    }

    std::map<std::string, PoolType<T>> poolList;

private:
    // New objects go in front of the list; false when `create` gave nothing.
    static bool grow(PoolType<T>& pool, const Create& create)
    {
        std::size_t made = 0;
        for (std::size_t i = 0; i < growthValue; ++i) {
            if (std::shared_ptr<T> object = create()) {
                pool.data.insert(pool.data.begin(), std::move(object));
                ++made;
            }
        }
        pool.counter = made;
        return made > 0;
    }
};

}  // namespace torvane
