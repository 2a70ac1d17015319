/*
 * Keeps an index from key to list position beside a borrowed list. The list must outlive the sink,
 * and nothing else may add, remove or reorder pairs meanwhile, or the positions go stale.
 */
#include "platform/codec/MemberSink.hpp"

namespace torvane::codec {

MemberSink::MemberSink(std::vector<std::pair<std::string, AmfValue>>& pairs) : pairs_(pairs)
{
    for (std::size_t i = 0; i < pairs_.size(); ++i) index_.try_emplace(pairs_[i].first, i);
}

void MemberSink::set(std::string key, AmfValue value)
{
    // The index takes its own copy of the key, which leaves the original free to be moved into the
    // list.
    auto [it, fresh] = index_.try_emplace(key, pairs_.size());
    if (fresh)
        pairs_.emplace_back(std::move(key), std::move(value));
    else
        pairs_[it->second].second = std::move(value);
}

}  // namespace torvane::codec
