#pragma once
// A list value whose copies share their elements: a copy costs one reference count,
// and changing one element of a copy makes new only the element and the few nodes on
// the way to it (a tree of 32-way nodes, three levels for 20,000 elements), while
// every other element stays shared with the lists it was copied from.
//
// Elements are immutable once stored: reading gives const references, and changes
// go through set, update, push_back, insert and erase, which replace this list's
// nodes and leave every other copy as it was. Copies may therefore be handed to other
// threads and read there while this one changes; like any value, one object is not
// written from two threads at once.
#include <array>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelmo {

template <class T>
class PersistentVector {
    static constexpr unsigned kBits = 5;
    static constexpr std::size_t kWidth = std::size_t(1) << kBits;
    static constexpr std::size_t kMask = kWidth - 1;

    // An entry holds an element (in a leaf) or a child node (above the leaves). (Not
    // named "slots": Qt defines that word.)
    using Slot = std::shared_ptr<const void>;
    struct Node {
        std::array<Slot, kWidth> entries;
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using const_reference = const T&;

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        reference operator[](difference_type n) const { return (*list_)[index_ + std::size_t(n)]; }
        const_iterator& operator++() { return ++index_, *this; }
        const_iterator operator++(int) { auto old = *this; ++index_; return old; }
        const_iterator& operator--() { return --index_, *this; }
        const_iterator operator--(int) { auto old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { return index_ += std::size_t(n), *this; }
        const_iterator& operator-=(difference_type n) { return index_ -= std::size_t(n), *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }
        std::size_t index() const { return index_; }

    private:
        friend class PersistentVector;
        const_iterator(const PersistentVector* list, std::size_t index) : list_(list), index_(index) {}
        const PersistentVector* list_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    PersistentVector() = default;
    PersistentVector(std::initializer_list<T> values) { assignEntries(entriesOf(values.begin(), values.end())); }
    PersistentVector(const std::vector<T>& values) { assignEntries(entriesOf(values.begin(), values.end())); }
    PersistentVector(std::vector<T>&& values) {
        assignEntries(entriesOf(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())));
    }
    template <std::input_iterator It>
    PersistentVector(It first, It last) {
        assignEntries(entriesOf(first, last));
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const T& operator[](std::size_t i) const { return *static_cast<const T*>(leaf(i)->entries[i & kMask].get()); }
    const T& at(std::size_t i) const {
        if (i >= size_) throw std::out_of_range("PersistentVector::at");
        return (*this)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Replaces element i; the other elements stay shared.
    void set(std::size_t i, T value) { root_ = with(root_.get(), shift_, i, std::make_shared<const T>(std::move(value))); }
    // Replaces element i with a copy that `change` edits.
    template <class Change>
    void update(std::size_t i, Change&& change) {
        T copy = (*this)[i];
        std::forward<Change>(change)(copy);
        set(i, std::move(copy));
    }
    void push_back(T value) {
        if (size_ == (std::size_t(1) << (shift_ + kBits))) {  // the root is full: one level more
            auto grown = std::make_shared<Node>();
            grown->entries[0] = std::move(root_);
            root_ = std::move(grown);
            shift_ += kBits;
        }
        root_ = with(root_.get(), shift_, size_, std::make_shared<const T>(std::move(value)));
        ++size_;
    }
    // Inserting or erasing before the end rebuilds the tree over the same elements
    // (none is copied), in time linear in the size.
    const_iterator insert(const_iterator at, T value) {
        std::vector<Slot> entries = elementEntries();
        entries.insert(entries.begin() + difference_type(at.index_), std::make_shared<const T>(std::move(value)));
        assignEntries(std::move(entries));
        return {this, at.index_};
    }
    const_iterator erase(const_iterator at) {
        std::vector<Slot> entries = elementEntries();
        entries.erase(entries.begin() + difference_type(at.index_));
        assignEntries(std::move(entries));
        return {this, at.index_};
    }
    void clear() { *this = PersistentVector(); }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // The elements `keep` accepts, in order, in a list that shares them with this one:
    // no element is copied, only the references to them.
    template <class Keep>
    PersistentVector filtered(Keep&& keep) const {
        std::vector<Slot> kept;
        for (std::size_t i = 0; i < size_; ++i) {
            const Slot& slot = leaf(i)->entries[i & kMask];
            if (keep(*static_cast<const T*>(slot.get()))) kept.push_back(slot);
        }
        PersistentVector list;
        list.assignEntries(std::move(kept));
        return list;
    }
    // Elements first to first + count (clamped to the size), shared with this list.
    PersistentVector slice(std::size_t first, std::size_t count) const {
        std::vector<Slot> kept;
        for (std::size_t i = first; i < size_ && i - first < count; ++i) kept.push_back(leaf(i)->entries[i & kMask]);
        PersistentVector list;
        list.assignEntries(std::move(kept));
        return list;
    }

    // Whether element i of both lists is the very same stored element, not only an
    // equal one (a copy that left it unchanged shares it).
    bool sharesElement(std::size_t i, const PersistentVector& other) const {
        return i < size_ && i < other.size_ && leaf(i)->entries[i & kMask] == other.leaf(i)->entries[i & kMask];
    }

    // Calls visit(i) for every index i below the smaller size at which the two lists
    // do not hold the very same stored element, in index order; subtrees the two share
    // are skipped, so lists that differ in a few elements cost a few visits.
    template <class Visit>
    void visitUnshared(const PersistentVector& other, Visit&& visit) const {
        const std::size_t count = size_ < other.size_ ? size_ : other.size_;
        if (size_ != other.size_ || shift_ != other.shift_) {
            for (std::size_t i = 0; i < count; ++i)
                if (!sharesElement(i, other)) visit(i);
            return;
        }
        visitNodes(root_.get(), other.root_.get(), shift_, 0, count, visit);
    }

    // Equal elements in the same order; subtrees the two lists share are not visited.
    friend bool operator==(const PersistentVector& a, const PersistentVector& b) {
        return a.size_ == b.size_ && equalNodes(a.root_.get(), b.root_.get(), a.shift_, a.size_);
    }
    friend bool operator==(const PersistentVector& a, const std::vector<T>& b) {
        if (a.size_ != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }

private:
    const Node* leaf(std::size_t i) const {
        const Node* node = root_.get();
        for (unsigned shift = shift_; shift > 0; shift -= kBits)
            node = static_cast<const Node*>(node->entries[(i >> shift) & kMask].get());
        return node;
    }

    // A copy of `node` (a new node when there is none) with element i set below it.
    static std::shared_ptr<const Node> with(const Node* node, unsigned shift, std::size_t i, Slot value) {
        auto copy = node ? std::make_shared<Node>(*node) : std::make_shared<Node>();
        Slot& slot = copy->entries[(i >> shift) & kMask];
        if (shift == 0) slot = std::move(value);
        else slot = with(static_cast<const Node*>(slot.get()), shift - kBits, i, std::move(value));
        return copy;
    }

    static bool equalNodes(const Node* a, const Node* b, unsigned shift, std::size_t count) {
        if (a == b) return true;
        if (shift == 0) {
            for (std::size_t j = 0; j < count; ++j)
                if (a->entries[j] != b->entries[j] &&
                    !(*static_cast<const T*>(a->entries[j].get()) == *static_cast<const T*>(b->entries[j].get())))
                    return false;
            return true;
        }
        const std::size_t span = std::size_t(1) << shift;
        for (std::size_t j = 0; count > 0; ++j) {
            const std::size_t n = count < span ? count : span;
            if (!equalNodes(static_cast<const Node*>(a->entries[j].get()), static_cast<const Node*>(b->entries[j].get()),
                            shift - kBits, n))
                return false;
            count -= n;
        }
        return true;
    }

    template <class Visit>
    static void visitNodes(const Node* a, const Node* b, unsigned shift, std::size_t first, std::size_t count,
                           Visit& visit) {
        if (a == b || count == 0) return;
        if (shift == 0) {
            for (std::size_t j = 0; j < count; ++j)
                if (a->entries[j] != b->entries[j]) visit(first + j);
            return;
        }
        const std::size_t span = std::size_t(1) << shift;
        for (std::size_t j = 0; count > 0; ++j) {
            const std::size_t n = count < span ? count : span;
            visitNodes(static_cast<const Node*>(a->entries[j].get()), static_cast<const Node*>(b->entries[j].get()),
                       shift - kBits, first + j * span, n, visit);
            count -= n;
        }
    }

    template <class It>
    static std::vector<Slot> entriesOf(It first, It last) {
        std::vector<Slot> entries;
        for (; first != last; ++first) entries.push_back(std::make_shared<const T>(*first));
        return entries;
    }

    std::vector<Slot> elementEntries() const {
        std::vector<Slot> entries;
        entries.reserve(size_);
        for (std::size_t i = 0; i < size_; ++i) entries.push_back(leaf(i)->entries[i & kMask]);
        return entries;
    }

    // Builds the tree bottom up over the given elements, leaves filled from the left.
    void assignEntries(std::vector<Slot> level) {
        size_ = level.size();
        shift_ = 0;
        root_.reset();
        if (level.empty()) return;
        for (;;) {
            std::vector<Slot> parents;
            parents.reserve((level.size() + kMask) / kWidth);
            for (std::size_t at = 0; at < level.size(); at += kWidth) {
                auto node = std::make_shared<Node>();
                for (std::size_t j = 0; j < kWidth && at + j < level.size(); ++j) node->entries[j] = std::move(level[at + j]);
                parents.push_back(std::move(node));
            }
            if (parents.size() == 1) {
                root_ = std::static_pointer_cast<const Node>(parents.front());
                return;
            }
            level = std::move(parents);
            shift_ += kBits;
        }
    }

    std::shared_ptr<const Node> root_;
    std::size_t size_ = 0;
    unsigned shift_ = 0;  // index bits below the root's own: 0 when the root is a leaf
};

}  // namespace kelmo
