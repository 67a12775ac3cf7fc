#pragma once
// A cache that keeps its entries while their total cost (and, when given, their number)
// stays within a limit, dropping the least recently used ones first. Not locked: its
// owner serialises the calls.
#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kelmo {

template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class CostCache {
public:
    explicit CostCache(std::size_t costLimit, std::size_t countLimit = std::size_t(-1))
        : limit_(costLimit), countLimit_(countLimit) {}

    // The value under `key`, which becomes the most recently used; none when absent.
    std::optional<Value> find(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return std::nullopt;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->value;
    }

    // Keeps `value` under `key` at `cost` (replacing what was there), then drops the
    // least recently used entries until the total is within the limit; a value that
    // costs more than the limit on its own is not kept.
    void insert(const Key& key, Value value, std::size_t cost) {
        erase(key);
        if (cost > limit_) return;
        order_.push_front({key, std::move(value), cost});
        index_.emplace(key, order_.begin());
        total_ += cost;
        while (total_ > limit_ || index_.size() > countLimit_) {
            auto& oldest = order_.back();
            total_ -= oldest.cost;
            index_.erase(oldest.key);
            order_.pop_back();
        }
    }

    void erase(const Key& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return;
        total_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }

    bool contains(const Key& key) const { return index_.contains(key); }
    std::size_t size() const { return index_.size(); }
    std::size_t totalCost() const { return total_; }
    std::size_t costLimit() const { return limit_; }
    std::size_t countLimit() const { return countLimit_; }

private:
    struct Item {
        Key key;
        Value value;
        std::size_t cost;
    };
    std::size_t limit_;
    std::size_t countLimit_;
    std::size_t total_ = 0;
    std::list<Item> order_;  // most recently used first
    std::unordered_map<Key, typename std::list<Item>::iterator, Hash, Equal> index_;
};

}  // namespace kelmo
